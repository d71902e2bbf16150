// The application object a game derives from; the host calls its hooks.
#pragma once

namespace eng {

enum class Language { English, Korean, Other };

class Application {
public:
    Application();
    virtual ~Application();
    // The one application (nullptr before it is made).
    static Application* instance();

    // Called once after the surface exists; answers whether the game started.
    virtual bool onLaunch() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;
    // Called before the view exists, to set View's surface attributes.
    virtual void initSurfaceAttributes() = 0;

    // The device's current language, as the host reports it.
    Language currentLanguage() const { return language_; }
    void setCurrentLanguage(Language language) { language_ = language; }

private:
    Language language_ = Language::English;
};

}  // namespace eng
