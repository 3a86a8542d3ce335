#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// One screenshot as a store shows it right now.
struct LiveScreenshot
{
    // The store's identifier of the image.
    QString id;
    // The store's checksum of the file: the source-file MD5 App Store Connect keeps (lower-case
    // hexadecimal for this program's uploads) or Google Play's SHA-256; absent when none.
    std::optional<QString> checksum;
    // Where a rendering of the live image can be downloaded for comparison; absent when none.
    std::optional<QUrl> preview;

    friend bool operator==(const LiveScreenshot &, const LiveScreenshot &) = default;
};
