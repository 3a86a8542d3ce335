#pragma once

#include "app/secrets/StoreAccessGap.h"
#include "app/ui/kit/GlassPanel.h"

class QPushButton;

// One store access gap explained: what is missing in plain words, the numbered steps that fix it
// in the store's web console, the button that opens that console and a closing hint. The
// store's technical answer stays off the card (it is the gap's failure reason).
class StoreAccessGapCard : public GlassPanel
{
    Q_OBJECT
public:
    explicit StoreAccessGapCard(StoreAccessGap gap, QWidget *parent = nullptr);

    const StoreAccessGap &gap() const { return m_gap; }
    QPushButton *consoleButton() const { return m_console; }

private:
    StoreAccessGap m_gap;
    QPushButton *m_console;
};
