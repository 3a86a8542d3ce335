#include "RowFormat.h"

namespace vandrel {

QString occurredAt(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

} // namespace vandrel
