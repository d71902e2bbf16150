// A host activity without the game's methods.
package org.brasslo;

public class HostActivity {
}
