#pragma once

#include "app/model/ReleasePlatform.h"
#include "app/release/LocalRelease.h"
#include "app/ui/localrelease/LocalReleaseSection.h"

#include <QColor>
#include <QString>

class GlassCard;
class QWidget;

// The parts of the section's screen, drawn from the model with the kit's controls: each store's
// block (heading, check rows, where the build goes, run status and its button), the problem box
// and the card of a folder waiting to be published.
namespace localrelease {

QString storeSymbol(ReleasePlatform platform);
// A glass card whose column takes the height its wrapped lines need at the card's width (a
// top-aligned column keeps the height of its widest layout and cuts lines when narrow).
GlassCard *card(double cornerRadius, int padding, QWidget *parent);
QColor color(LocalReleaseSection::Tint tint);

QWidget *storeBlock(LocalReleaseSection *model, ReleasePlatform platform, QWidget *parent);
QWidget *checkRow(LocalReleaseSection *model, const SetupCheck &check, QWidget *parent);
QWidget *problemBox(LocalReleaseSection *model, const LocalRelease::Problem &problem, QWidget *parent);
QWidget *publishCard(LocalReleaseSection *model, const LocalReleaseSection::PendingPublish &pending, QWidget *parent);

} // namespace localrelease
