// A host activity whose methods throw.
package org.brasslo;

public class HostActivity {
    public static void showInterstitial() {
        throw new IllegalStateException("no advertisement ready");
    }

    public static void requestSceneEventFirebase(int level) {
        throw new IllegalStateException("no analytics for " + level);
    }
}
