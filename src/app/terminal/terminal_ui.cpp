// The terminal back-end of the user interface (ncursesw).
#include "app/terminal/terminal_ui.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstring>
#include <map>

#include "app/dialog_resources.h"
#include "app/language/program_texts.h"
#include "app/terminal/terminal_layout.h"
#include "app/terminal/terminal_text.h"

namespace refontis::app {
namespace {

// What a signal handler may still do: restore the terminal.
volatile sig_atomic_t g_screenTaken = 0;

// Runs the dialogs on an ncursesw screen. TerminalUi keeps a bottom-to-top stack of TerminalWindow
// pointers, and each window holds its template, current control texts, progress positions, list
// items and button focus. Start takes the screen at the first RunModal or CreateModeless. Redraw
// erases the screen, draws every visible window with the last visible one as top, and adds a key
// footer. Keys go only to that top window and become OnCommand or OnSysCommand calls on its
// DialogEvents. A modal run polls getch until EndDialog is called, while modeless pages advance
// through PumpMessages.
void OnTerminatingSignal(int signal) {
  if (g_screenTaken != 0) endwin();
  // Only endwin and _exit are called here; the exit code is 128 plus the signal number, so SIGINT
  // gives 130.
  _exit(128 + signal);
}

// Runs from atexit and again from the destructor; clearing the flag makes the second call do
// nothing.
void RestoreAtExit() {
  if (g_screenTaken != 0) {
    endwin();
    g_screenTaken = 0;
  }
}

constexpr int kKeyEscape = 27;

// Rows off the screen and columns past the right edge are dropped, a negative column starts at 0,
// and the text is cut to the width left on that row.
void PutText(int row, int col, const std::wstring& text, attr_t attributes = A_NORMAL) {
  if (row < 0 || row >= LINES || col >= COLS) return;
  attron(attributes);
  mvaddnwstr(row, std::max(col, 0), FitWidth(text, COLS - std::max(col, 0)).c_str(), -1);
  attroff(attributes);
}

}  // namespace

// A dialog on the terminal: its template, its current texts and its state.
class TerminalWindow : public DialogWindow {
 public:
  // Seeds texts_ from the template's controls with a non-negative id and collects the buttons in
  // template order. Focus starts on the last default button, or on the first button when none is
  // default.
  TerminalWindow(TerminalUi& ui, int templateId, DialogEvents& events, bool modal)
      : ui_(ui), t_(Template(templateId, ui.Language())), events_(events), modal_(modal) {
    for (const auto& c : t_.controls) {
      if (c.id >= 0) texts_[c.id] = c.text;
      if (c.kind == ControlKind::kButton || c.kind == ControlKind::kDefaultButton) {
        buttons_.push_back(c.id);
        if (c.kind == ControlKind::kDefaultButton) focus_ = buttons_.size() - 1;
      }
    }
  }
  // Leaving the stack here means a modal window, which lives in RunModal's frame, disappears when
  // that call returns.
  ~TerminalWindow() override { ui_.Forget(this); }

  int TemplateId() const override { return t_.id; }
  void SetItemText(int id, const std::string& text) override { texts_[id] = text; }
  // An id that was never set and is absent from the template reads as empty.
  std::string GetItemText(int id) const override {
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
  }
  void UpdateItem(int) override { ui_.Redraw(); }
  // Positions are stored as given; Draw clamps them to 0–100 when painting.
  void SetProgressPosition(int id, int position) override { positions_[id] = position; }
  void Show(bool visible) override {
    visible_ = visible;
    ui_.Redraw();
  }
  bool IsVisible() const override { return visible_; }
  void Update() override { ui_.Redraw(); }
  // Only marks the window; RunModal's loop sees the flag after the current key and returns
  // result_.
  void EndDialog(int result) override {
    ended_ = true;
    result_ = result;
  }
  void ListInsertColumn(int, const std::string& heading, int) override { listHeading_ = heading; }
  void ListSetFullRowSelect(int) override {}
  // An index past the end appends; a negative index casts to a huge size_t, so it appends too.
  void ListInsertItem(int, int index, const std::string& text, const std::string&) override {
    items_.insert(items_.begin() + std::min<size_t>(static_cast<size_t>(index), items_.size()),
                  text);
  }
  bool HasSystemMenu() const override { return t_.systemMenu; }
  // Only the last item kept counts; its command id enables F2 and the footer's version key.
  void AppendSystemMenuItem(int commandId, const std::string& text) override {
    aboutCommand_ = commandId;
    aboutText_ = text;
  }
  void SetIcons() override {}

  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  bool Modal() const { return modal_; }
  DialogEvents& Events() { return events_; }
  // A system menu alone makes the window cancellable, since the close box sends the cancel id.
  bool HasCancel() const { return t_.Control(kIdCancel) != nullptr || t_.systemMenu; }
  int AboutCommand() const { return aboutCommand_; }

  // Wraps around: with three buttons and focus 0, step -1 gives (0 - 1 + 3) % 3 = 2.
  void MoveFocus(int step) {
    if (buttons_.empty()) return;
    const auto n = static_cast<int>(buttons_.size());
    focus_ = static_cast<size_t>((static_cast<int>(focus_) + step + n) % n);
  }
  int FocusedButton() const { return buttons_.empty() ? -1 : buttons_[focus_]; }
  // Only the floor is clamped here; Draw limits the first shown row to the last item, and scroll_
  // itself is not reduced.
  void Scroll(int rows) { scroll_ = std::max(0, scroll_ + rows); }

  // Draws the framed box, centred, scaled down when the screen is smaller than the template.
  void Draw(bool top) const {
    const DialogPlacement box = PlaceDialog(t_, COLS, LINES);
    const int cols = box.cols, rows = box.rows, left = box.left, topRow = box.top;
    // The box is blanked before the frame is drawn, so windows below do not show through it.
    for (int r = 0; r < rows; ++r) mvhline(topRow + r, left, ' ', cols);
    mvhline(topRow, left, ACS_HLINE, cols);
    mvhline(topRow + rows - 1, left, ACS_HLINE, cols);
    mvvline(topRow, left, ACS_VLINE, rows);
    mvvline(topRow, left + cols - 1, ACS_VLINE, rows);
    mvaddch(topRow, left, ACS_ULCORNER);
    mvaddch(topRow, left + cols - 1, ACS_URCORNER);
    mvaddch(topRow + rows - 1, left, ACS_LLCORNER);
    mvaddch(topRow + rows - 1, left + cols - 1, ACS_LRCORNER);
    // Only the title's first terminal line is shown, centred, in bold on the top window.
    const std::wstring title = L" " + TerminalLines(t_.title).front() + L" ";
    PutText(topRow, left + std::max(1, (cols - DisplayWidth(title)) / 2), title,
            top ? A_BOLD : A_NORMAL);

    for (const auto& c : t_.controls) {
      const ControlPlacement at = PlaceControl(box, c);
      const int x = at.x, y = at.y, w = at.width, h = at.height;
      const std::string text = c.id >= 0 ? GetItemText(c.id) : c.text;
      switch (c.kind) {
        case ControlKind::kStatic:
        case ControlKind::kEdit: {
          auto lines = TerminalLines(text);
          if (!c.noWrap) lines = WrapLines(lines, w);
          // A vertically scrolling control shows its last h lines: 12 lines in a 5-row edit start
          // at index 7.
          const int first = c.vScroll ? std::max(0, static_cast<int>(lines.size()) - h) : 0;
          for (int r = 0; r < h && first + r < static_cast<int>(lines.size()); ++r) {
            PutText(y + r, x, FitWidth(lines[static_cast<size_t>(first + r)], w));
          }
          break;
        }
        case ControlKind::kButton:
        case ControlKind::kDefaultButton: {
          const bool isDefault = c.kind == ControlKind::kDefaultButton;
          const std::wstring label =
              (isDefault ? L"<" : L"[") + TerminalLines(c.text).front() + (isDefault ? L">" : L"]");
          // Focus is highlighted only on the top window, so a page below a modal dialog shows
          // none.
          const bool focused = top && FocusedButton() == c.id;
          PutText(y + h / 2, x + std::max(0, (w - DisplayWidth(label)) / 2), label,
                  focused ? A_REVERSE : (isDefault ? A_BOLD : A_NORMAL));
          break;
        }
        case ControlKind::kProgressBar: {
          auto it = positions_.find(c.id);
          const int pos = std::clamp(it == positions_.end() ? 0 : it->second, 0, 100);
          // A 22-cell bar at 45 fills 20*45/100 = 9 cells with # and 11 with dots.
          const int filled = (w - 2) * pos / 100;
          PutText(y + h / 2, x,
                  L"[" + std::wstring(static_cast<size_t>(filled), L'#') +
                      std::wstring(static_cast<size_t>(std::max(0, w - 2 - filled)), L'.') + L"]");
          break;
        }
        case ControlKind::kListView: {
          PutText(y, x, FitWidth(TerminalLines(listHeading_).front(), w), A_UNDERLINE);
          // The heading takes the first row, so h rows show h-1 items, and always at least one.
          const int visibleRows = std::max(1, h - 1);
          const int first = std::min(scroll_, std::max(0, static_cast<int>(items_.size()) - 1));
          for (int r = 0; r < visibleRows && first + r < static_cast<int>(items_.size()); ++r) {
            PutText(y + 1 + r, x,
                    FitWidth(TerminalLines(items_[static_cast<size_t>(first + r)]).front(), w));
          }
          break;
        }
        case ControlKind::kIcon:
          PutText(y, x, L"[R]", A_BOLD);
          break;
      }
    }
  }

 private:
  TerminalUi& ui_;
  const DialogTemplate& t_;
  DialogEvents& events_;
  bool modal_;
  bool visible_ = false;
  bool ended_ = false;
  int result_ = 0;
  std::map<int, std::string> texts_;
  std::map<int, int> positions_;
  std::vector<int> buttons_;
  size_t focus_ = 0;
  std::string listHeading_;
  std::vector<std::string> items_;
  int scroll_ = 0;
  int aboutCommand_ = 0;
  std::string aboutText_;
};

TerminalUi::TerminalUi() = default;

TerminalUi::~TerminalUi() { RestoreAtExit(); }

void TerminalUi::Start() {
  // Later dialogs reuse the screen taken by the first call.
  if (started_) return;
  started_ = true;
  // Wide characters need a UTF-8 locale; fall back to C.UTF-8 where the environment has none.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_ALL, "C.UTF-8");
  // Installed before initscr; g_screenTaken, set right after it, tells these handlers whether a
  // screen must be given back.
  std::atexit(RestoreAtExit);
  struct sigaction action {};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  // The final 0 keeps any ESCDELAY already in the environment; 25 ms lets a lone Escape be told
  // quickly from an escape sequence.
  setenv("ESCDELAY", "25", 0);
  initscr();
  g_screenTaken = 1;
  // Keys arrive one at a time without echo, keypad turns arrow, page and function keys into KEY_
  // codes, and the cursor is hidden.
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
}

void TerminalUi::Forget(TerminalWindow* window) {
  stack_.erase(std::remove(stack_.begin(), stack_.end(), window), stack_.end());
  if (started_) Redraw();
}

// Nothing is drawn before the screen is taken; hidden windows are neither drawn nor considered for
// top.
void TerminalUi::Redraw() {
  if (!started_) return;
  erase();
  TerminalWindow* top = nullptr;
  for (TerminalWindow* w : stack_) {
    if (w->IsVisible()) top = w;
  }
  for (TerminalWindow* w : stack_) {
    if (w->IsVisible()) w->Draw(w == top);
  }
  const auto key = [this](ProgramTextId id) { return ProgramText(id, Language()); };
  std::string footer = key(ProgramTextId::kKeyMove);
  // A modal top lists the choose key, plus cancel and version where they apply; a modeless top
  // page shows the stop-button key instead.
  if (top != nullptr && top->Modal()) {
    footer += "  " + key(ProgramTextId::kKeyChoose);
    if (top->HasCancel()) footer += "  " + key(ProgramTextId::kKeyCancel);
    if (top->AboutCommand() != 0) footer += "  " + key(ProgramTextId::kKeyVersion);
  } else if (top != nullptr) {
    footer += "  " + key(ProgramTextId::kKeyStopButton);
  }
  // The footer takes the screen's last line, which PlaceDialog leaves outside the box.
  PutText(LINES - 1, 0, TerminalLines(footer).front(), A_DIM);
  refresh();
}

// With no visible window the key is dropped and false returned.
bool TerminalUi::HandleKey(int key) {
  TerminalWindow* top = nullptr;
  for (TerminalWindow* w : stack_) {
    if (w->IsVisible()) top = w;
  }
  if (top == nullptr) return false;
  switch (key) {
    case '\t':
    case KEY_RIGHT:
    case KEY_DOWN:
      top->MoveFocus(1);
      break;
    case KEY_BTAB:
    case KEY_LEFT:
    case KEY_UP:
      top->MoveFocus(-1);
      break;
    case KEY_NPAGE:
      top->Scroll(10);
      break;
    case KEY_PPAGE:
      top->Scroll(-10);
      break;
    case '\n':
    case '\r':
    case KEY_ENTER:
      // The progress pages refuse Enter and Escape.
      if (top->Modal() && top->FocusedButton() >= 0)
        top->Events().OnCommand(*top, top->FocusedButton());
      break;
    case ' ':
      // Unlike Enter, Space also presses the focused button on a modeless page.
      if (top->FocusedButton() >= 0) top->Events().OnCommand(*top, top->FocusedButton());
      break;
    case kKeyEscape:
      // Escape sends the cancel id even when the cancel comes only from the system menu.
      if (top->Modal() && top->HasCancel()) top->Events().OnCommand(*top, kIdCancel);
      break;
    default:
      // F2 runs the about command, but only on a modal window that appended one.
      if (key == KEY_F(2) && top->Modal() && top->AboutCommand() != 0) {
        top->Events().OnSysCommand(*top, top->AboutCommand());
      }
      break;
  }
  return true;
}

int TerminalUi::RunModal(int templateId, DialogEvents& events, DialogWindow*) {
  Start();
  // The window lives in this frame; OnInitDialog may end it at once, which skips showing it and
  // the loop.
  TerminalWindow window(*this, templateId, events, true);
  stack_.push_back(&window);
  events.OnInitDialog(window);
  if (!window.Ended()) window.Show(true);
  // The 250 ms timeout makes getch return ERR, so the screen is redrawn about four times a second
  // even without keys.
  timeout(250);
  while (!window.Ended()) {
    Redraw();
    const int key = getch();
    if (key != ERR) HandleKey(key);
  }
  return window.Result();
}

std::unique_ptr<DialogWindow> TerminalUi::CreateModeless(int templateId, DialogEvents& events,
                                                         DialogWindow*) {
  Start();
  // The page starts hidden; the caller owns it, and destroying it removes it from the stack
  // through Forget.
  auto window = std::make_unique<TerminalWindow>(*this, templateId, events, false);
  stack_.push_back(window.get());
  events.OnInitDialog(*window);
  return window;
}

void TerminalUi::PumpMessages() {
  if (!started_) return;
  // A zero timeout drains pending keys without waiting; RunModal sets 250 ms again for its own
  // loop.
  timeout(0);
  for (int key = getch(); key != ERR; key = getch()) HandleKey(key);
  Redraw();
}

void TerminalUi::Sleep(int milliseconds) {
  // Flushes drawing so the latest state stays visible during the pause; napms runs even before the
  // screen is taken.
  if (started_) refresh();
  napms(milliseconds);
}

}  // namespace refontis::app
