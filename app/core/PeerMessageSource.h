#pragma once

#include <QString>

#include <optional>
#include <utility>

// An error that can quote what the peer itself said, such as Google Play's own message for a
// rejected request. User-facing texts show the quote ("The Play Store said: …") when it is plain
// language. Service errors that carry such a message inherit this beside BrevanoError.
class PeerMessageSource
{
public:
    virtual ~PeerMessageSource() = default;
    // (speaker, message), or none when the peer said nothing usable.
    virtual std::optional<std::pair<QString, QString>> peerMessage() const = 0;
};
