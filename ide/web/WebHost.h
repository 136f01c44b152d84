// The browser designer's host: the designer served to a page on the
// loopback interface. This comment is the contract between the host and the
// page (web/).
//
// Threads
// - The GUI thread (the one that makes the host and calls Run) runs the
//   designer and every modal loop: Forms::Application()->HandleMessage() in
//   a loop until Quit. The HTTP server (HttpServer.h) serves connections on
//   an I/O thread of its own and runs each whole request on a small pool of
//   workers, which never touch the model: they hand work to the GUI thread
//   (GuiBridge.h) and wait for its answer, 503 when none comes within the
//   timeout. Dialog input goes as the messages of vcl/Input.h (PostInput,
//   PostInputText, WM_CLOSE) to the control's window, the same queue and
//   code path that the batch designer uses.
// - Once the GUI thread is idle (after the idle work, in OnInputWanted) it
//   brings the state's parts up to date if anything may have changed, and
//   publishes a new version when any part's text differs from the last.
//
// Changes, not states. The state's top-level parts (form, packages,
// available, palette, components, carried, selection, inspector, verbs,
// lastSet, messages, sounds, dialogs, recent, recovery) each carry the version at which they
// last changed; a new version is sent as the parts that changed since the one
// before, so what a change costs and sends does not grow with the form.
// The components' part, a list of one entry per component, goes on the
// event stream as its splice when that is shorter than the list: a
// placement, a deletion or a rename sends the entries it changed, not the
// form's whole list. Likewise the dialogs' part goes there as its patch
// when the same forms show as before and that is shorter: a key in a
// dialog sends the top-level controls it changed, not every form whole.
// The session writes a part again only when it may have changed: of the
// components' entries only those of the components that the designer
// reports touched (a move of one component on a form of 100,000 writes one
// entry) and of those made or reordered (found between the components that
// the lists before and after start and end with), with those that have
// collections when one was renamed, made or freed (an item may show a
// component by name); the whole list only when the form was opened or made
// new, or packages changed; the inspector after a command or an editor's
// change; the carried objects when the designer says they may have changed
// (TDesigner::CarriedRevision: a form opened, a paste or an undo that
// brought or took some) or, while the form has any, packages changed or
// the components changed where it may move them (made, freed or reordered
// at or before the last one's place among them; one that holds some moved
// or renamed): a move or a set, or a form without any, costs nothing more.
// The components' whole text is made only when a page asks for it.
// A page that connects or reconnects gets the whole state once; a page
// that missed a version asks for the parts changed since the one it has.
//
// Connections (HttpServer.h has the rules): a whole request must arrive
// within 10 s; slow or idle connections hold no thread; untrusted
// connections (none of whose requests carried the token) are limited to 64
// in all and 32 per peer address, the oldest waiting one giving way to a
// new one, so that they never keep the page out; requests on a connection
// are answered in order (pipelining); an event stream's slot is free as
// soon as its peer is gone; streams that are behind share the texts of
// what they have to send (a part is one text however many streams are to
// send it), so that 24 streams of a form of 100,000 components hold one
// copy of the state between them, not 24. Quit ends every connection at
// once.
//
// Security, on every request, before anything else, in this order:
// - More than one Host, Origin or X-Zv-Token header is 400.
// - Host must be 127.0.0.1:PORT, localhost:PORT or [::1]:PORT, else 403.
// - An Origin header, when present, must be http:// followed by that Host,
//   else 403.
// - The token (32 random bytes from getrandom, as hex) travels only in the
//   header X-Zv-Token: T, compared in constant time. The printed address
//   carries it after '#' (http://127.0.0.1:PORT/#token=T), which no request
//   sends; the page keeps it for its tab (sessionStorage) and sends the
//   header on every request, the event stream's included. Cookies count for
//   nothing (a host's cookies reach every port of it), and the host sets
//   none; nor do they count against the request head's 16 KiB (431): Cookie
//   lines have a limit of their own, 1 MiB (431), above what a browser
//   keeps for a host (Chromium: 180 cookies of 4096 bytes), and the server
//   reads no further into them than their names. GET or HEAD of / and of
//   /assets/NAME need no token: they are the project's own public files,
//   which a page must load before its script can send a header. Every
//   other request without the token is 401 {"error":"Open the address that
//   zarvo-ide printed"}.
// - POST: a Content-Length (no chunked body), else 411; at most 1 MiB,
//   else 413; Content-Type application/json (parameters allowed), else 415;
//   the body a JSON object, else 400.
// - Every 4xx and 5xx body is {"error":"message"}; a refused request
//   changes nothing.
// - Every response carries Cache-Control: no-store,
//   X-Content-Type-Options: nosniff, Content-Security-Policy: default-src
//   'self'; img-src 'self' data: blob:; style-src 'self'; script-src 'self';
//   media-src 'self' blob: data:, Referrer-Policy: no-referrer,
//   X-Frame-Options: DENY, Cross-Origin-Resource-Policy: same-origin and
//   Accept-Ranges: none. Range is never honoured: an answer is its whole
//   body, once.
//
// What a page of another local origin (another port of 127.0.0.1, or
// localhost) can do, and what it cannot:
// - It cannot read anything of the API: it has no token (the token is in
//   no cookie, no URL that a request carries, no Referer), and without CORS
//   headers the browser keeps any answer from it.
// - It cannot change anything: its POSTs carry its own Origin (403) and no
//   token (401); a form post or navigation sends no header either.
// - It cannot embed the API's answers (an image of /api/bitmap/..., a
//   sound): they need the token, and every answer is same-origin only
//   (Cross-Origin-Resource-Policy) and refuses framing (X-Frame-Options).
// - It can load the public page and assets as any local program can (they
//   are the project's files), and it can plant cookies for 127.0.0.1, which
//   change nothing: however many the browser keeps, they keep no request of
//   the page's from being answered. It can open connections, which the
//   limits above keep from starving the page.
//
// Routes
// - GET / : web/index.html.
// - GET /assets/NAME : a file of the allow-list built at start, a map from
//   NAME to a path (no request text is ever joined to a path): every .js,
//   .css, .png and .svg file directly in web/; 98.css, ms_sans_serif.woff,
//   ms_sans_serif.woff2, ms_sans_serif_bold.woff, ms_sans_serif_bold.woff2
//   from web/node_modules/98.css/dist/, and that package's licence and
//   readme as 98.css-LICENSE and 98.css-README.md; LiberationSans-Regular,
//   -Bold, -Italic, -BoldItalic and LiberationSerif-Regular, -Bold,
//   -Italic, -BoldItalic (.ttf) from /usr/share/fonts/truetype/liberation2/
//   with their licence as Liberation-LICENSE. Anything else is 404.
// - GET /api/state : the whole state JSON (below).
// - GET /api/state?since=U : {"version":V,"since":U,"changes":{PART:VALUE,
//   ...}}, exactly the parts whose version is above U; {} when none. The
//   components come as "componentsSplice" (as on the event stream, below)
//   in place of "components" when that text is the shorter and U is at
//   most kKeptSplices changes of the components behind: every change since
//   U as one splice of the list of version U, from the first entry that
//   changed to the last. The other parts come whole. U above the current
//   version, or not a decimal number, is 400.
// - GET /api/events : text/event-stream (chunked); at once `event: state`,
//   `data: STATE` (one line, the whole state); then for every new version
//   V `event: change`, `data: {"version":V,"since":U,"changes":{...}}`, U
//   the version published just before V. A changed components part comes
//   there as "componentsSplice":{"start":S,"delete":D,"insert":[ENTRY,...]}
//   instead of "components" when that text is the shorter: the list of
//   version U with its D entries from index S replaced by those inserted
//   (a page applies it only to the state of version U). A changed
//   dialogs part whose forms have the ids, in order, of version U's comes
//   there as "dialogsPatch":[{"index":I,"head":HEAD,"controlsSplice":
//   SPLICE},...] instead of "dialogs" when that text is the shorter: one
//   entry per form whose text changed, I its index; HEAD, there only when
//   one of them changed, all the form's fields but "controls"; SPLICE
//   ({"start","delete","insert"} as above, over the form's top-level
//   "controls", a panel's entry holding its own), there only when they
//   changed. Like the splice it applies only to the state of version U;
//   /api/state?since=U always holds the whole "dialogs". A slow reader
//   gets the newest event, not every one: a page whose version is not U has
//   missed one and asks GET /api/state?since=ITS_VERSION. `: ping` after
//   15 s without an event. Beyond kMaxEventStreams open streams a new one
//   is 503. HEAD /api/events: the same head alone; no stream opens, and it
//   takes no slot. A stream holds its connection for good, and a browser opens
//   only six to one host and port, so a browser's tabs of one run read one
//   stream between them (web/tabs.js, web/connection.js): one tab reads it
//   and passes its events on to the others, whose first state is GET
//   /api/state; another takes it over when that tab closes. The host sees
//   one stream per browser, not per tab.
// - GET /api/bitmap/CLASSNAME : the class's palette bitmap (the BITMAP
//   resource named as the upper-cased class name in the package that
//   registered it) as a .bmp file (image/bmp); 404 without one.
// - GET /api/image/ID : a picture of a shown form (an image's picture, a
//   speed button's glyph) as image/bmp. The IDs come from the state; an ID
//   changes exactly when the picture does; those of the state before the
//   newest are still served.
// - GET /api/sound/ID : a played sound, the WAVE file of the resource that
//   PlaySoundA played (audio/wav). The IDs come from the state's `sounds`;
//   an ID that is not among them (decimal, from 1) is 404.
// - POST /api/command {"cmd":...}, designer commands. Answer {"ok":true,
//   "version":V} once the GUI thread has handled it and state V, which
//   shows its effect, is published; a command that opens a modal dialog is
//   answered as soon as the dialog shows, with the state that has it:
//     place {"class":C[,"name":N][,"left":L,"top":T]} -> also "name": one
//         step; with "left" and "top" (both integers, together, else 400)
//         the component goes there, clamped, snapped down to the grid and
//         moved on clear of other cells (TDesigner::Place), else to the
//         first free slot
//     select {"names":[...]}
//     select {"form":true}: the form itself (400 beside "names" or "all");
//         the designer's selection is empty then, and the inspector shows
//         the form's rows (below) until a component is selected, in any
//         way (a select, a paste, an undo that selects)
//     rename-form {"name":N}: TDesigner::RenameForm, one undo step, the
//         class following (TNAME); a name the form cannot take (not an
//         identifier, a keyword, a component's) is the designer's
//         EComponentError (a message box), nothing changed. Objects the
//         designer carries are never components: no command takes their
//         names (404 "no component N")
//     set {"component","property","value"}          edit {"component","property"}
//     verb {"component","index"}   dblclick {"component"}   delete {"component"}
//     select {"all":true}: every component, in the form's order (Select
//         All on a form whose names would not fit in a request)
//     select {"selection":V,["add":[N,...]],["remove":[N,...]]}: the
//         selection with those taken out and those added at its end
//   "selection":V names the host's selection as the page drew it from the
//   state of version V, in place of a list of names that would grow with
//   the form: delete, set and select take it for their names, copy, cut,
//   duplicate and move {"dx","dy"} as a check. 409 "the selection has
//   changed since version V" when it changed after V (or has changed and
//   is not published yet), and nothing is done; 400 when V is not the
//   version of a state published, or with "components", "component" or
//   "names" beside it, or for delete and set when the selection is empty.
//     delete {"components":[N,...]} | {"selection":V}: the selection's
//         Delete, one undo step (400 for an empty list)
//     set {"components":[N,...] | "selection":V,"property","value"}: the row of a
//         multi-selection, every one set through one editor, one undo step
//         (404 for an unknown name or one that lacks the property; 400 for
//         an empty list)
//     save {["file"]} (without: the form's file)   open {"file"}   new {}
//     install {"package"} (a name in `available`)  uninstall {"package"}
//     uninstall-plan {"package"} -> {"packages":[NAME,...],"components":N,
//         "names":[NAME,...]}: what uninstall would remove, in its order
//         (the package last), how many placed components go with them and
//         the first ten of those in the form's order; changes nothing.
//         Undo of the uninstall installs those packages again and brings
//         their components back, one step; redo uninstalls them again
//     dismiss {"id"} (closes message box id)
//     undo {} | redo {}   (nothing when there is none)
//     copy {} -> {"text":T}   cut {} -> {"text":T}: the selection's object
//         blocks as form-file text (with their places), also put on the
//         designer process's clipboard; "" for an empty selection; cut then
//         deletes them, one step
//     paste {["text":T]} -> {"names":[...]}: T's components (without T:
//         the process's clipboard) pasted under free names and selected,
//         one step; text that holds no components is the designer's
//         EFormFileError (a message box)
//     duplicate {} -> {"names":[...]}: the selection pasted again, the
//         clipboard untouched
//     form-text {} -> {"text":T}: the form's file as text (a binary form's
//         converted), for the page's text view; 413 {"error","bytes":N}
//         when applying it back would not fit in a request's 1 MiB (a form
//         of some 10,000 components): such a form is edited on the surface
//     apply-form-text {"text":T}: the form becomes T, read as open reads a
//         file, one undo step (TDesigner::ApplyFormText); the file's name
//         and format stay. A text that cannot be read is 422
//         {"error":"line N: ...","line":N} ("line" left out for an error of
//         the whole text) and changes nothing
//     move {"dx":DX,"dy":DY}: the selection moved by so much (each clamped,
//         the group moved on clear of other cells, TDesigner::Move), one step: a drag of more components than a request could name
//         (400 with "moves" beside them, or either not an integer)
//     move {"moves":[{"component":N,"left":L,"top":T},...]}: each to its
//         place (clamped to 0..kMaxPlace, the group moved on clear of
//         other cells), one step; a move to where it is
//         is none; one unknown name refuses all (404); the fields' types
//         400
//     files {["path":P]} -> {"path":ABS,"parent":ABS|null,"entries":
//         [{"name","kind":"dir"|"form"|"file"}],"more":N}: the folder P
//         (relative: from the designer's working folder; "." and ".."
//         resolved by name, links kept as named), without P the folder of
//         the form's file, else the working folder. Folders first, then
//         form files (.dfm or .form, letter case ignored), then the rest,
//         each by name (letter case ignored, then byte by byte); a link
//         lists as what it leads to, a broken one or a loop as a file;
//         names starting with "." are left out; at most
//         TWebSession::kMaxFileEntries (2000) entries, the first in that
//         order, and "more" counts those left out, names that are not
//         UTF-8 among them (the page could not send them back). 404 "no
//         folder P" when P is empty, holds a NUL byte or names no folder;
//         404 "cannot read the folder P: REASON" when it cannot be read.
//         With "name":N (a name without a folder, else 400) the answer also
//         has "exists": whether the folder holds anything of that name,
//         hidden or past the limit or not (Save As asks before replacing),
//         and when it does "kind": "dir" (a folder, or a link to one: Save
//         As opens a folder typed as the file's name) or "file".
//     make-folder {"path":P,"name":N} -> {"path":ABS,"name":N}: a new,
//         empty folder N in the folder P (as `files` resolves it, 404 as
//         there); N one name, never a path (400 as for `files`); 409
//         "ABS/N already exists" when anything has that name, 409 "cannot
//         make the folder ABS/N: REASON" when the system refuses
//     recovery-restore {"id"}: the kept work of `recovery` (below) becomes
//         the form: modified, with the copy's file name (a save goes
//         there), its undo stack starting there; this designer's own copy
//         is written at once, and then the old one goes (it stays, to be
//         offered at the next start, when this one cannot be written).
//         409 while the form has unsaved changes (the page asks first and
//         sends new); an id not offered is 404; a form that does not read
//         is the designer's exception, and stays offered
//     recovery-discard {"id"}: the kept work removed, its offer gone
//   400: unknown command, a field missing or of the wrong type; 404: a
//   component, property, class, verb, package, file (open) or message that
//   does not exist; 409: any command but dismiss while a modal dialog is
//   open (or another command is under way). An exception raised by an
//   editor or the designer is a message box in the state, and the answer is
//   {"ok":true,"version":V,"exception":{"class":..,"message":..}}.
// - POST /api/input {"form":FORMID,"kind":K,...} dialog input for the
//   topmost modal form: 409 when no modal form shows or FORMID is another
//   shown form, 404 for an unknown FORMID. "control" names a control of the
//   dialog (404 when none has that name, 409 when it is not showing); click,
//   choose, char and paste first move the focus there as a mouse click does
//   (a text box that had not the focus gets the caret at the end of its
//   text, nothing selected; Tab into one selects its whole text).
//     click | focus
//     choose "row":N   (409 for a control without rows, 404 for a row it lacks)
//     char "text":C    (one character: one key press carrying its code
//                      point, at the caret, replacing the selection)
//     paste "text":T, optional "selection":true|false (default false): the
//         whole text replaced, or with true only the selection at the
//         caret (the page's paste of the browser's clipboard); char and
//         paste: 409 for a control that takes no text
//     key "key":"Enter"|"Escape"|"Tab"|"Space"|"A".."Z"|"0".."9",
//         optional "shift":["shift","alt","ctrl"]; to "control" when given,
//         else to the focused control, else to the form; a text box also
//         takes "Left"|"Right"|"Home"|"End" (with or without ["shift"]),
//         "Backspace", "Delete", and "A"|"C"|"X"|"V" with ["ctrl"] (select
//         all, copy, cut, paste: the designer process's clipboard, not the
//         browser's)
//     close (no control: the close box)
//   Answer {"ok":true,"version":V} once the input is handled and the state
//   after it (and after the idle work) is published; when the input closed
//   the dialog, that state has no dialog.
//
// The state JSON (keys in this order; fields a control lacks left out):
// { "version": V,
//   "parts": {"form": V, ..., "recovery": V},             the version each part last changed at
//   "form": {"name","class","file": path|null, "modified","canUndo","canRedo",
//              "selected","opened"},
//              name and class as the form file names them (a new form:
//              Form1, TForm); selected: the form itself is selected;
//              opened: how many forms were opened or made new in this run
//              (a page tells what an open brought when it changes)
//   "packages": [{"name","description","file"}],          installed, in load order
//   "available": [{"name","file","installed"}],           design packages of the folder
//   "palette": [{"page","classes":[{"name","bitmap": url|null}]}],
//   "components": [{"name","class","bitmap": url|null,"left","top",
//              "collections":[{"property","items":[TEXT,...]},...]}],
//              in the form's order; left, top: the place of the
//              component's cell on the form, in px; "collections" only for
//              a component with collection properties, one per property in
//              published order, TEXT each item's DisplayName (a binding
//              "0.0.0.0:80" or "[::1]:81", a SASL entry its mechanism's
//              name or "(none)")
//   "carried": [{"path","name","class","depth","installed","parent": I|null,
//              "component": NAME|null,"before","bounds":{"left","top",
//              "width","height"}}],
//              the objects of the form that the designer does not design
//              but carries as read (TDesigner::Carried), in file order, a
//              parent before its children: path the names from the form down
//              joined by "." (an unnamed one as <CLASS>), name "" for an
//              unnamed one, depth 1 for a child of the form, installed
//              whether an installed package has its class; parent the index
//              in this list of the carried object it is in, component the
//              designed component it is in (at any depth), before how many
//              of the form's components come before it among the form's
//              children (a child of the form stands there between them);
//              bounds only for one with Left, Top, Width and Height, its
//              Left and Top on the form (those of the objects it is in
//              added, a component's place for a component). None is ever
//              in "components" or "selection".
//   "selection": [names],
//   "inspector": [{"name","value","attributes":["dialog",...],"readOnly",
//              "mixed":true (only where the selected components' values
//              differ: "value" is "", which is no value to set back),
//              "values":[...] (rows with "valuelist" only: the value list)}],
//              with the form selected: "Name" (the form's name; the page
//              sends rename-form for it), then the form's own properties
//              in file order as its file spells them (FormProperties),
//              read-only, without attributes
//   "verbs": [{"index","caption"}],                       of the one selected component
//   "lastSet": {"component","property","typed","value"} | null,
//              after a set whose value reads back otherwise than typed
//   "messages": [{"id","class","text"}],                  oldest first
//   "sounds": [{"id","name","url"}],                     played sounds, oldest first:
//              the newest 16; each new ID once, counting up from 1; the
//              page plays those with an ID above the last it has seen
//   "dialogs": [FORM, ...],                               shown forms, topmost last
//   "recent": [path, ...],                                the recent files (RecentFiles.h):
//              absolute paths, newest first, at most 10; an open or a save
//              that succeeded puts its file in front (not a path holding a
//              line feed or a CR, which the list cannot hold)
//   "recovery": [{"id","file": path|null,"written","pid"}] }
//              unsaved work that designers which ended left (Recovery.h),
//              found at start, oldest first: the copy's name, the form's
//              file (null for a new form), when it was written (ms since
//              the epoch) and by which process; restored or discarded by
//              the commands above, after which it is no longer listed
// Recovery: while the form has unsaved changes, the host keeps its copy in
// the state folder (TWebHostOptions::RecoveryFolder), at most about a
// second behind the last change: the first change after a write schedules
// the next, the GUI thread takes the document's text when it is due and a
// thread of the copy's own writes it; saving, New, Open and undo back to
// the saved form remove it; Run writes it at the end.
// FORM = {"id","class","name","caption","modal","left","top","width","height"
//   (outer),"clientWidth","clientHeight","frame":{"left","top","right",
//   "bottom"},"borderStyle":"bsDialog"|...,"borderIcons":["systemMenu",
//   "minimize","maximize","help"] (those the title bar shows),"color","font","focused": name|null,
//   "controls":[CONTROL...]}
// CONTROL = {"name","kind","left","top","width","height","enabled",
//   "visible","color","font","hint": text|null,"showHint","align":"alNone"|...,
//   "cursor":"crHandPoint"|null, windowed controls: "tabOrder": N|null
//   (null without a tab stop), "controls":[...] (not radio groups); by kind:
//   label: "caption","alignment":"left"|"right"|"center","wordWrap","transparent"
//   button: "caption","default","cancel"
//   listbox: "items","index","itemHeight"
//   combobox: "items","index","text","selStart","selLength" (the caret and
//     the selection, in Unicode code points, not UTF-16 units; 0 for
//     csDropDownList),"style":
//     "csDropDown"|"csSimple"|"csDropDownList"
//   radiogroup: "caption","items","index"
//   speedbutton: "caption","flat", "glyph":{"url","cells","cell","transparent"}
//     (when it has one; cell 1 when disabled and there are two cells or more)
//   panel: "caption","bevelOuter","bevelInner" ("bvNone"|"bvLowered"|"bvRaised"|"bvSpace")
//   image: "picture":{"url","width","height","stretch","center"} (when it has one)
//   richedit: "lines":[{"text","alignment","attributes":[{"start","length",
//     "bold","italic","underline","size","color","name"}]}],"readOnly","scrollBars"}
// FONT = {"name","size" (points),"bold","italic","underline","color"}
// Captions are raw (& marks the accelerator, && is a literal &). Colours are
// "#rrggbb". Strings are valid UTF-8 (ill-formed bytes become U+FFFD).
// Lengths in rich-edit attributes count UTF-16 code units.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ide/web/HttpServer.h"

namespace Ide::Web {

inline constexpr int kDefaultPort = 8470;
inline constexpr int kMaxEventStreams = 24;
// How many of the newest changes of the components the host keeps, so that
// /api/state?since= sends them as a splice.
inline constexpr std::size_t kKeptSplices = 64;

struct TWebHostOptions {
  int Port = kDefaultPort;  // 0: any free port
  int PortTries = 21;       // Port and the next ones while taken
  std::vector<std::string> Packages = {"ZarvoCoreDesign", "ZarvoProtocolsDesign"};
  std::string File;    // opened at start when not empty
  // The recent files' list file (RecentFiles.h); empty: the list is kept
  // in memory only. zarvo-ide gives RecentFilesPath().
  std::string RecentFiles;
  // The folder of recovery copies (Recovery.h); empty: the form's unsaved
  // work is kept in memory only. zarvo-ide gives RecoveryFolder().
  std::string RecoveryFolder;
  std::string WebDir;  // the page's folder; empty: DefaultWebDir()
  // The Liberation fonts' folder; empty: Debian's, from fonts-liberation2
  // (/usr/share/fonts/truetype/liberation2).
  std::string FontDir;
  // The files of the page (index.html, or a name under /assets/) without
  // which the host does not start; zarvo-ide asks for DesignerPageFiles().
  std::vector<std::string> RequiredFiles;
  std::chrono::milliseconds CallTimeout{10000};
};

// What the designer's page loads: index.html, its script and stylesheet,
// 98.css with its four fonts, and the eight Liberation fonts.
std::vector<std::string> DesignerPageFiles();

// The options of the designer's HTTP server: its limits, the headers of
// every answer, its errors as {"error": message}.
THttpServerOptions DesignerServerOptions();

// The page's folder: ../../web from the executable's folder when it holds
// index.html there, else the project's web folder.
std::string DefaultWebDir();

class TWebHost {
 public:
  // On the GUI thread: checks that every one of RequiredFiles is there
  // (std::runtime_error naming each missing file and what installs it,
  // before any port is taken), binds the port (std::runtime_error when it
  // cannot), installs the packages, opens the file, publishes the first state.
  // Errors of the packages and the file go to `log` and the message boxes.
  TWebHost(const TWebHostOptions& options, std::ostream& log);
  // Uninstalls the packages.
  ~TWebHost();
  TWebHost(const TWebHost&) = delete;
  TWebHost& operator=(const TWebHost&) = delete;

  int Port() const;
  const std::string& Token() const;
  // http://127.0.0.1:PORT/#token=TOKEN
  std::string Address() const;

  // On the GUI thread: serves until Quit, closing any open dialog then
  // (Cancel); stops the server and joins its threads, then, when the form
  // has unsaved changes, writes its recovery copy and says where on `log`
  // (one line), before it returns.
  void Run();
  // Any thread (not a signal handler).
  void Quit();

  // For tests and figures, any thread: what the event streams hold to write
  // (THttpServer::StreamBytes).
  THttpServer::TStreamBytes StreamBytes() const;

 private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace Ide::Web
