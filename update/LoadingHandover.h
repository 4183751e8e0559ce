#pragma once
// What the loading screen asks of the screens it hands over to. They are built on the update
// subsystem, so they implement these beside their component base and the loading screen
// reaches them through them; a held screen that does not implement its interface is absent.

class StartScreen {
public:
    virtual ~StartScreen() = default;
    // Shows the start screen, fading it in over `time` seconds.
    virtual void FadeIn(float time) = 0;
};

class PreludeScreen {
public:
    virtual ~PreludeScreen() = default;
    // Discards the prelude story without showing it.
    virtual void Hide() = 0;
};
