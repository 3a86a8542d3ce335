#pragma once

// Internal types are visible outside the library only so the library's own tests can reach them;
// their headers are not installed.
#define VANDREL_INTERNAL __attribute__((visibility("default")))
