"""The asset pipeline: turns the sources in assets/ into the tree the game reads, and checks that tree."""
