// User input as messages. Whatever produces input (a test, a designer
// script, the browser front end) posts these to a control's window handle,
// from any thread; the GUI thread handles them in queue order, through the
// same code whatever produced them.
//
//   ZM_CLICK          a mouse click on the control (moves the focus first
//                     when the control takes focus on a click)
//   ZM_CHOOSE   row   the user picks row `row` of a list box or combo box,
//                     or item `row` of a radio group
//   ZM_CHAR     code  one typed character at the caret of a text box,
//                     through the key press handling: its Unicode code
//                     point, one message a character however many bytes its
//                     UTF-8 form takes (PostTyped posts a text this way)
//   ZM_PASTE    text  a paste, no key presses: the whole text replaced
//               part  (pasteWhole), or the selection at the caret
//                     (pasteSelection)
//   ZM_KEY      key   a key on a form: VK_RETURN, VK_ESCAPE, VK_TAB (with
//                     ssShift), or a letter with ssAlt for an accelerator;
//                     in a text box also VK_LEFT, VK_RIGHT, VK_HOME, VK_END
//                     (with or without ssShift), VK_BACK, VK_DELETE, and
//                     'A', 'C', 'X', 'V' with ssCtrl; the focused control
//                     sees it first, then the form
//   ZM_FOCUS          the focus moves to the control
//   WM_CLOSE          the form's close box
// Texts travel beside the message: PostInputText keeps the text until the
// receiver takes it with TakeInputText, so nothing is lost when the control
// has gone (the text is dropped with its message).
#pragma once

#include <cstdint>
#include <string_view>

#include "rtl/System.h"
#include "win/Messages.h"

namespace Controls {

enum : Windows::UINT {
  ZM_CLICK = Windows::WM_APP + 1,
  ZM_CHOOSE,
  ZM_CHAR,
  ZM_PASTE,
  ZM_KEY,
  ZM_FOCUS,
};

enum : int {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_RETURN = 13,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_RIGHT = 39,
  VK_DELETE = 46,
};
enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

struct TInputMessage {
  Windows::UINT Message = 0;
  std::intptr_t Value = 0;  // the row, the character code, the key, the pasted part
  unsigned Shift = 0;       // ZM_KEY: the shift state
  System::String Text;      // ZM_PASTE
};

ZV_EXPORT bool PostInput(Windows::HWND control, Windows::UINT message, std::intptr_t value = 0, unsigned shift = 0);
// What a ZM_PASTE replaces.
enum TPastePart : unsigned { pasteWhole = 0, pasteSelection = 1 };

ZV_EXPORT bool PostInputText(Windows::HWND control, const System::String& text, TPastePart part = pasteWhole);
// Types a UTF-8 text: one ZM_CHAR a character, carrying its code point; each
// invalid byte sequence is typed as U+FFFD. False when a message could not
// be posted (the rest is not posted).
ZV_EXPORT bool PostTyped(Windows::HWND control, std::string_view text);
// The text of a ZM_PASTE message (its wParam), taken out of keeping.
ZV_EXPORT System::String TakeInputText(Windows::WPARAM id);
// Drops the texts kept for a control's messages; its window is gone, and
// its waiting messages with it.
ZV_EXPORT void DropInputTexts(Windows::HWND control);

}  // namespace Controls
