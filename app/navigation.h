// Every change of screen, in one place: which scene each move builds and the transition it enters
// with. Screens call these instead of knowing each other.
#pragma once

namespace navigation {

// The launch: the intro as the first scene.
void runIntro();
// The title's opening button: the intro again, fading.
void goToIntro();
// The title, fading: from the end of the intro, a stage's home button and the ending.
void goHome();
// The title from the picture chooser, sliding in from the bottom.
void goHomeFromChooser();
// Story stage 1 to 6, fading: the start button, the stage buttons, replay, next, a language change.
void goToStage(int number);
// The ending after the sixth stage, through a long fade.
void goToEnding();
// The options over the running stage, and back to it.
void openOptions();
void closeOptions();
// The picture chooser from the title, sliding in from the top.
void openChooser();
// The picture chooser from picture n: it comes in from the side opposite the one picture n stands on.
void returnToChooser(int picture);
// Picture n from the chooser: odd pictures stand on the right and come in from the right.
void openPicture(int picture);
// The stored picture again (replay, next), sliding in from the bottom.
void reopenPicture();

}  // namespace navigation
