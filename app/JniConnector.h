// The bridge to the host activity's Java part: interstitial advertisements and the story-stage
// analytics event. Calls never wait for or learn an answer.
#pragma once

class JniConnector {
public:
    static JniConnector* getInstance();

    void showAds();
    void setSceneLevel(int level);

private:
    JniConnector() = default;
};
