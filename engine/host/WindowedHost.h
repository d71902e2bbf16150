// What the two windowed ways of running share: the window and the device that draws into it (OpenGL
// ES 2, else SDL's renderer, else our software frames in the window), SDL's events as touches, the
// Back key and the background, and the fixed-step accumulator that turns real time into 1/60 s steps.
#pragma once

#include <map>

#include "engine/host/Host.h"

namespace eng {

class WindowedHost : public Host {
public:
    ~WindowedHost() override;
    // Delivers SDL's queued events to the game.
    void pumpEvents();

protected:
    // `contextLater`: the OpenGL ES 2 context waits until the caller makes it (a page's launch must
    // not wait for the browser's graphics); the graphics line is then the caller's to print.
    WindowedHost(HostOptions options, bool contextLater);
    Uint32 prepareSdl() override { return SDL_INIT_VIDEO | SDL_INIT_EVENTS; }
    bool openVideo() override;
    void closeVideo() override;
    // Real time through the fixed 1/60 s accumulator, at most four steps a pass; the remainder carries
    // over to the next pass. Returns the steps taken.
    int stepWindow(double elapsed);
    void dropPendingTime() { pending_ = 0; }

    SDL_Window* window_ = nullptr;
    bool vsync_ = false;  // presents wait for the display

private:
    void handleEvent(const SDL_Event& event);
    Vec2 windowToFrame(float x, float y) const;
    int fingerId(SDL_FingerID finger);

    bool contextLater_;
    bool mouseDown_ = false;
    double pending_ = 0;  // real time not yet stepped
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::map<SDL_FingerID, int> fingers_;
};

}  // namespace eng
