#pragma once

// The content a publish sheet starts with.
enum class PublishStart { listing, screenshots };
