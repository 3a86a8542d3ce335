#pragma once

#include <functional>
#include <memory>

class CredentialSet;
class ModelContext;
class QWidget;

// Ready-made GitHub screens for the hosts that place them.
namespace GitScreens {

// The connect sheet; `close` is called when it is to close (saved or not).
QWidget *connectSheet(ModelContext &context, std::function<void(std::shared_ptr<CredentialSet>)> onSaved,
    std::function<void()> close);
// The GitHub accounts list, with its own connect sheet.
QWidget *manageAccounts(ModelContext &context);

} // namespace GitScreens
