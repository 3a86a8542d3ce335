#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

// What publish tests set up around the store fakes.
namespace testsupport {

class FakeAppStoreConnect;
class FakeGooglePlay;

// Points the user defaults' App Store Connect and Google Play addresses at the two fakes.
void pointStoresAt(const FakeAppStoreConnect &asc, const FakeGooglePlay &play);

// A service-account key file the fake Google Play signs in with.
QByteArray serviceAccountJson(const FakeGooglePlay &play);

// The app `identifier` in both fakes: an App Store app with an iOS version and app info
// localised in `locales`, and a Google Play app. Returns the App Store app's id.
QString addAppToStores(
    FakeAppStoreConnect &asc, FakeGooglePlay &play, const QString &identifier, const QStringList &locales);

// A PNG of one colour crossed by white rows, so it is not flat.
void writeStripedScreen(const QString &path, QSize size, QColor colour);

} // namespace testsupport
