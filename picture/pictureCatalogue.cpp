// The picture catalogue's table.
#include "picture/pictureCatalogue.h"

namespace {

constexpr pictureKind book = pictureKind::book, special = pictureKind::special;

const pictureEntry catalogue[pictureCount] = {
    {1, book, false}, {2, book, false}, {3, book, false},     {4, book, false},     {5, book, false},
    {6, book, false}, {7, book, false}, {8, book, false},     {9, book, false},     {10, book, false},
    {11, book, true}, {12, book, true}, {13, special, false}, {14, special, false}, {15, special, true},
};

}  // namespace

const pictureEntry& pictureOf(int index) { return catalogue[(index >= 1 && index <= pictureCount ? index : 1) - 1]; }

int nextPicture(int index) { return pictureOf(index).kind == pictureKind::book ? index + 2 : index + 1; }
