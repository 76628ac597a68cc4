#pragma once
// Small behaviours of one-line text boxes shared by every window.

class QComboBox;
class QLineEdit;

// Shows the beginning of the box's text: the cursor at position 0, nothing selected. Call
// it after setting a text from the program (a long address then shows its start, not its
// end).
void ShowTextStart(QLineEdit *edit);

// Keeps the box's tooltip equal to its whole text while the text does not fit the box,
// and empty while it does; follows text changes and resizes.
void AttachCutTextTip(QLineEdit *edit);

// A password box: every typed character shows as "*".
void SetPasswordEcho(QLineEdit *edit);

// Whether the box's text is wider than the room the box gives it.
bool IsTextCut(const QLineEdit *edit);
