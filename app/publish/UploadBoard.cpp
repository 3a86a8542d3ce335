/*
 * Keeps the progress of an upload as rows of cells, one row per store and job, and works out
 * totals, states and titles from them. Rows enter through addRow or putRow. After that
 * setCellState moves single cells, while finishRow, failRow and abort settle whole groups of them.
 * Nothing derived is stored: row states and unit sums are computed from the cells at each call, so
 * a listener can read them again whenever changed is emitted. At the end unfinishedCells turns
 * whatever is not done into a retry.
 */
#include "app/publish/UploadBoard.h"

#include "app/publish/UploadRetry.h"

#include <algorithm>

using Kind = UploadBoard::State::Kind;

// The word becomes the front part of Row::id, so changing it changes the id of each row of that
// store.
QString rawValue(UploadBoard::Store store)
{
    return store == UploadBoard::Store::apple ? QStringLiteral("apple") : QStringLiteral("google");
}

// A two-way choice: a platform outside the Apple family counts as Google's.
UploadBoard::Store storeOf(TargetPlatform platform)
{
    return family(platform) == PlatformFamily::apple ? UploadBoard::Store::apple : UploadBoard::Store::google;
}

namespace {

QString screenshotSymbol(TargetPlatform platform)
{
    switch (platform) {
    case TargetPlatform::ios:
        return QStringLiteral("iphone");
    case TargetPlatform::iphoneDuo:
        return QStringLiteral("rectangle.split.2x1");
    case TargetPlatform::ipados:
        return QStringLiteral("ipad");
    case TargetPlatform::macos:
        return QStringLiteral("macbook");
    case TargetPlatform::watchos:
        return QStringLiteral("applewatch");
    case TargetPlatform::tvos:
        return QStringLiteral("appletv");
    case TargetPlatform::visionos:
        return QStringLiteral("visionpro");
    case TargetPlatform::android:
        return QStringLiteral("smartphone");
    case TargetPlatform::androidTablet:
        return QStringLiteral("ipad.landscape");
    case TargetPlatform::chromeOS:
        return QStringLiteral("laptopcomputer");
    }
    // Reached only by a value that matches no enumerator. With no default label above, compilers
    // can warn when a new platform lacks its case.
    return QStringLiteral("iphone");
}

// Units that need no more waiting. A cell of 5 units with 2 sent gives 2 while it is working, but
// 5 once it is done, failed or not sent, so a row whose cells are all settled reaches its total
// even after failures.
qint64 completedUnitsOf(const UploadBoard::Cell &cell)
{
    if (cell.state.is(Kind::waiting) || cell.state.is(Kind::working))
        return std::min(cell.units, cell.sent);
    return cell.units;
}

} // namespace

QString UploadBoard::Job::title() const
{
    const QString name = platform ? displayName(*platform) : QString();
    switch (kind) {
    case Kind::previews:
        return name + QStringLiteral(" app previews");
    case Kind::screenshots:
        if (platform == TargetPlatform::androidTablet)
            return QStringLiteral("Android tablet screenshots (7 and 10 inch)");
        return name + QStringLiteral(" screenshots");
    case Kind::listing:
        return QStringLiteral("Listing text");
    case Kind::privacy:
        return QStringLiteral("Privacy policy");
    case Kind::notes:
        return QStringLiteral("Release notes");
    case Kind::creatives:
        return QStringLiteral("Header and search images");
    case Kind::featureGraphic:
        return QStringLiteral("Feature graphic");
    case Kind::icon:
        return QStringLiteral("App icon");
    }
    return {};
}

QString UploadBoard::Job::symbolName() const
{
    switch (kind) {
    case Kind::previews:
        return QStringLiteral("film");
    case Kind::screenshots:
        // A screenshots job without a platform gets the iPhone symbol.
        return screenshotSymbol(platform.value_or(TargetPlatform::ios));
    case Kind::listing:
        return QStringLiteral("text.alignleft");
    case Kind::privacy:
        return QStringLiteral("hand.raised");
    case Kind::notes:
        return QStringLiteral("sparkles");
    case Kind::creatives:
        return QStringLiteral("photo.on.rectangle");
    case Kind::featureGraphic:
        return QStringLiteral("rectangle.fill");
    case Kind::icon:
        return QStringLiteral("app");
    }
    return {};
}

// Tells jobs apart inside a store: the kind's word, then a dot and the platform's raw value if
// there is one. Without a platform the word stands alone, as in "listing".
QString UploadBoard::Job::key() const
{
    QString word;
    switch (kind) {
    case Kind::previews:
        word = QStringLiteral("previews");
        break;
    case Kind::screenshots:
        word = QStringLiteral("screenshots");
        break;
    case Kind::listing:
        word = QStringLiteral("listing");
        break;
    case Kind::privacy:
        word = QStringLiteral("privacy");
        break;
    case Kind::notes:
        word = QStringLiteral("notes");
        break;
    case Kind::creatives:
        word = QStringLiteral("creatives");
        break;
    case Kind::featureGraphic:
        word = QStringLiteral("featureGraphic");
        break;
    case Kind::icon:
        word = QStringLiteral("icon");
        break;
    }
    if (platform)
        word += QLatin1Char('.') + ::rawValue(*platform);
    return word;
}

// Joins store and job key, as in "apple-listing" or "google-listing", so the same job in both
// stores gets two different ids.
QString UploadBoard::Row::id() const
{
    return ::rawValue(store) + QLatin1Char('-') + job.key();
}

// The order of the tests decides the result. Done, failed and waiting cells together give working,
// because cells are still to come; done, failed and done give failed; done and not sent give not
// sent.
UploadBoard::State UploadBoard::Row::overallState() const
{
    const auto any = [this](auto predicate) { return std::any_of(cells.begin(), cells.end(), predicate); };
    if (any([](const Cell &c) { return c.state.is(Kind::working); }))
        return State::working();
    // Between two cells none may be working for a moment; a mix of settled and waiting cells still
    // shows the row as under way.
    if (any([](const Cell &c) { return c.state.is(Kind::waiting); })
        && any([](const Cell &c) { return c.state.is(Kind::done) || c.state.is(Kind::failed); }))
        return State::working();
    // The first failed cell in cell order lends the row its state, message included; later
    // failures show only in their own cells.
    for (const Cell &cell : cells) {
        if (cell.state.is(Kind::failed))
            return cell.state;
    }
    // With no cells all_of is true, so an empty row counts as done.
    if (std::all_of(cells.begin(), cells.end(), [](const Cell &c) { return c.state.is(Kind::done); }))
        return State::done();
    if (any([](const Cell &c) { return c.state.is(Kind::notSent); }))
        return State::notSent();
    return State::waiting();
}

int UploadBoard::Row::doneCount() const
{
    return int(std::count_if(cells.begin(), cells.end(), [](const Cell &c) { return c.state.is(Kind::done); }));
}

qint64 UploadBoard::Row::completedUnits() const
{
    qint64 sum = 0;
    for (const Cell &cell : cells)
        sum += completedUnitsOf(cell);
    return sum;
}

qint64 UploadBoard::Row::totalUnits() const
{
    qint64 sum = 0;
    for (const Cell &cell : cells)
        sum += cell.units;
    return sum;
}

UploadBoard::UploadBoard(QObject *parent)
    : QObject(parent)
{ }

const UploadBoard::Row *UploadBoard::row(Store store, const Job &job) const
{
    for (const Row &row : m_rows) {
        if (row.store == store && row.job == job)
            return &row;
    }
    return nullptr;
}

// The const lookup does the search, and the cast is sound because this object is not const here.
// The pointer leads into m_rows, so don't keep it across an append.
UploadBoard::Row *UploadBoard::findRow(Store store, const Job &job)
{
    return const_cast<Row *>(std::as_const(*this).row(store, job));
}

qint64 UploadBoard::totalUnits() const
{
    qint64 sum = 0;
    for (const Row &row : m_rows)
        sum += row.totalUnits();
    return sum;
}

qint64 UploadBoard::completedUnits() const
{
    qint64 sum = 0;
    for (const Row &row : m_rows)
        sum += row.completedUnits();
    return sum;
}

QList<UploadBoard::Store> UploadBoard::stores() const
{
    QList<Store> result;
    // The order is fixed, Apple before Google, whatever order the rows were added in.
    for (Store store : {Store::apple, Store::google}) {
        if (std::any_of(m_rows.begin(), m_rows.end(), [store](const Row &r) { return r.store == store; }))
            result.append(store);
    }
    return result;
}

void UploadBoard::addRow(Store store, const Job &job, const QList<QPair<QString, qint64>> &locales)
{
    QList<Cell> cells;
    for (const auto &[code, units] : locales) {
        // A locale with nothing to send gets no cell; it would otherwise wait for a report that
        // never comes.
        if (units <= 0)
            continue;
        cells.append(Cell {code, code, LocaleCode::flag(LocaleCode(code)), units, 0, State::waiting()});
    }
    // When no locale has units the board stays as it was: no row, no signal, and an earlier row
    // for the same job keeps its cells.
    if (cells.isEmpty())
        return;
    putRow(store, job, std::move(cells));
}

void UploadBoard::putRow(Store store, const Job &job, QList<Cell> cells)
{
    // A second call for the same store and job swaps the cells in place, so the row keeps its
    // position and is not doubled.
    if (Row *existing = findRow(store, job))
        existing->cells = std::move(cells);
    else
        m_rows.append(Row {store, job, std::move(cells)});
    Q_EMIT changed();
}

// Takes one report about a cell: no mark means work on it began, a done mark means one more unit
// arrived, any other mark is a failure with its message. Unknown rows or ids are ignored without a
// signal.
void UploadBoard::setCellState(Store store, const Job &job, const QString &id, const std::optional<UploadMark> &mark)
{
    Row *row = findRow(store, job);
    if (!row)
        return;
    const auto found = std::find_if(row->cells.begin(), row->cells.end(), [&id](const Cell &c) { return c.id == id; });
    if (found == row->cells.end())
        return;
    // A store works on one cell of a row at a time: a report about one closes the one before it.
    for (auto it = row->cells.begin(); it != row->cells.end(); ++it) {
        // The closed cell then counts in full even if fewer units were reported: at 3 of 5 it
        // jumps to 5.
        if (it != found && it->state.is(Kind::working))
            it->state = State::done();
    }
    Cell &cell = *found;
    if (!mark) {
        // Only a waiting cell starts, so a late or repeated start can't reopen one that is done or
        // failed.
        if (cell.state.is(Kind::waiting))
            cell.state = State::working();
    } else if (mark->isDone()) {
        ++cell.sent;
        // A failure sticks: later units are still counted, but don't clear it. Otherwise a cell of
        // 3 units stays working after the first two and is done at the third.
        if (!cell.state.is(Kind::failed))
            cell.state = cell.sent >= cell.units ? State::done() : State::working();
    } else {
        cell.state = State::failed(mark->message());
    }
    Q_EMIT changed();
}

// Settles each cell of a row once its step is over. A listed id fails with its message, a failure
// reported earlier keeps its own, and the rest become done, even those still waiting.
void UploadBoard::finishRow(Store store, const Job &job, const QList<QPair<QString, QString>> &failures)
{
    Row *row = findRow(store, job);
    if (!row)
        return;
    for (Cell &cell : row->cells) {
        const auto failure = std::find_if(
            failures.begin(), failures.end(), [&cell](const QPair<QString, QString> &f) { return f.first == cell.id; });
        if (failure != failures.end())
            cell.state = State::failed(failure->second);
        else if (!cell.state.is(Kind::failed))
            cell.state = State::done();
    }
    Q_EMIT changed();
}

void UploadBoard::failRow(Store store, const QList<Job> &jobs, const QString &message)
{
    bool touched = false;
    for (Row &row : m_rows) {
        if (row.store != store || !jobs.contains(row.job))
            continue;
        // Cells already done are failed too, so a retry will list them again.
        for (Cell &cell : row.cells)
            cell.state = State::failed(message);
        touched = true;
    }
    if (touched)
        Q_EMIT changed();
}

// Ends what is still open. Waiting cells were never begun and become not sent, working ones were
// cut off and take the message; done and failed cells keep their state.
void UploadBoard::abort(const QString &message)
{
    for (Row &row : m_rows) {
        for (Cell &cell : row.cells) {
            if (cell.state.is(Kind::waiting))
                cell.state = State::notSent();
            else if (cell.state.is(Kind::working))
                cell.state = State::failed(message);
        }
    }
    Q_EMIT changed();
}

UploadRetry UploadBoard::unfinishedCells() const
{
    UploadRetry retry;
    for (const Row &row : m_rows) {
        for (const Cell &cell : row.cells) {
            // Failed, not sent, waiting and working cells all qualify. If each cell is done,
            // nothing is inserted.
            if (!cell.state.is(Kind::done))
                retry.insert(row.store, row.job, cell.id);
        }
    }
    return retry;
}
