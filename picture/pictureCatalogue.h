// The fifteen pictures of the picture puzzle, numbered from 1: the twelve pictures of the book,
// shown in two columns of the chooser (odd on the right, even on the left), then three special
// ones. Next walks down a column of the book, or on through the special pictures, and stops at a
// chain's end.
#pragma once

enum class pictureKind { book, special };

struct pictureEntry {
    int index;
    pictureKind kind;
    bool chainEnd;  // a finished picture here offers no next
};

inline constexpr int pictureCount = 15;

// Picture 1 to pictureCount.
const pictureEntry& pictureOf(int index);
// The picture that next leads to from `index` (not a chain's end).
int nextPicture(int index);
