#pragma once

#include <memory>

class GitSetupCard;
class ModelContext;
class Project;
class QWidget;
class Release;

// The Git pane of one release with its real parts: the local release section, the repository
// setup card in its set-up sheet, and the GitHub connect sheet.
QWidget *gitPaneScreen(ModelContext &context, std::shared_ptr<Project> project, std::shared_ptr<Release> release);

// The repository setup card on screen (it takes `card`), adding store keys through the credential
// wizard.
QWidget *gitSetupCardScreen(ModelContext &context, GitSetupCard *card);
