// A host activity without the game's methods: every lookup on it fails.
package org.brasslo;

public class BareActivity {
    public static void somethingElse() {}
}
