// A stand-in for the app's Java host activity: its static methods record how they were called.
package org.brasslo;

public class HostActivity {
    public static int interstitials = 0;
    public static int sceneEvents = 0;
    public static int lastSceneLevel = -1;

    public static void showInterstitial() {
        interstitials++;
    }

    public static void requestSceneEventFirebase(int level) {
        sceneEvents++;
        lastSceneLevel = level;
    }
}
