/*
 * Makes the marked classes visible outside the library while it is being built.
 */
#pragma once

#if defined(VANDREL_ANALYTICS_BUILDING)
#define VANDREL_EXPORT __attribute__((visibility("default")))
#else
#define VANDREL_EXPORT
#endif
