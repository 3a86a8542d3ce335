#pragma once

// The one configuration call of the outside clients (usage analytics, crash reporting, remote
// configuration), made first at start-up, before any of them is used. A second call does nothing.
void configurePlatformServices();
