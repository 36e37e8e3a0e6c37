// The dialogs and the string table as data, each text in Japanese and English side by side.
// Texts are UTF-8 here and code page 932 in the program (the compiler converts them); the English
// ones are plain ASCII, the same bytes in both.
#include "app/dialog_resources.h"

#include <cstdlib>

namespace refontis::app {
namespace {

using platform::UiLanguage;

// The about, list, start and search dialogs use kGothic at size 9; the progress and message
// dialogs use kShellDlg at size 8.
constexpr char kGothic[] = "ＭＳ Ｐゴシック";
constexpr char kShellDlg[] = "MS Shell Dlg";

// One text of the program in its two languages.
struct Pair {
  // T returns one of these pointers unchanged, so every text it feeds into a template points at a
  // string literal with static storage.
  const char* japanese;
  const char* english;
};

constexpr Pair kTitle{"QUILLANEフォント 改訂プログラム", "QUILLANE Font Revision Program"};
constexpr Pair kStop{"中　止", "Stop"};
constexpr Pair kConfirm{"確　認", "Confirm"};
// The same heading text seeds kStartHeading, kStartLeft and kStartRight; a back-end that copies
// template texts, as QuietWindow does, sees it in all three until SetItemText replaces them.
constexpr Pair kStartHeadingText{
    "クイランフォント製品をご利用のお客様は、下記２２フォントが改訂対象です。\n\n",
    "For users of QUILLANE font products, these 22 fonts are revised:\n\n"};

// Each helper fills the leading fields of ControlTemplate in order and leaves the rest at their
// defaults, apart from the flags it sets explicitly.
ControlTemplate Button(int id, const char* text, Rect r) {
  return {id, ControlKind::kButton, text, r};
}
ControlTemplate DefaultButton(int id, const char* text, Rect r) {
  return {id, ControlKind::kDefaultButton, text, r};
}
ControlTemplate Static(int id, const char* text, Rect r, bool noWrap = false) {
  ControlTemplate c{id, ControlKind::kStatic, text, r};
  c.noWrap = noWrap;
  return c;
}
// Every edit starts empty and read-only, so its text must come from SetItemText at run time; only
// multiLine and vScroll vary per control.
ControlTemplate Edit(int id, Rect r, bool multiLine, bool vScroll = false) {
  ControlTemplate c{id, ControlKind::kEdit, "", r};
  c.multiLine = multiLine;
  c.readOnly = true;
  c.vScroll = vScroll;
  return c;
}

std::vector<DialogTemplate> MakeTemplates(UiLanguage language) {
  // Any language other than Japanese gets the English text.
  const auto T = [language](const Pair& pair) {
    return language == UiLanguage::kJapanese ? pair.japanese : pair.english;
  };
  std::vector<DialogTemplate> t;
  // Each template is brace-initialized by position: id, title, width, height, face, size, two
  // booleans, then the controls, so the order here must follow DialogTemplate's members.
  t.push_back({kAboutDialog,
               T({"Refontisのバージョン情報", "About Refontis"}),
               235,
               55,
               kGothic,
               9,
               true,
               false,
               {{kAboutIcon, ControlKind::kIcon, "", {11, 17, 20, 20}},
                Static(-1,
                       T({"Refontis フォント改訂プログラム Version 1.0.0",
                          "Refontis Font Revision Program 1.0.0"}),
                       {40, 10, 145, 8}),
                Static(-1,
                       T({"Copyright (C) 2026 Refontis developers", "(C) 2026 Refontis developers"}),
                       {40, 25, 119, 8}),
                DefaultButton(kIdOk, T({"OK", "OK"}), {175, 35, 50, 14})}});
  // kIdOk is Run and kIdCancel is Stop, the two answers QuietUi chooses between for the list
  // (cancel for a check or an empty list); statics with id -1 are never addressed, and QuietWindow
  // skips negative ids.
  t.push_back({kMainDialog,
               T(kTitle),
               443,
               301,
               kGothic,
               9,
               true,
               false,
               {DefaultButton(kIdOk, T({"実行", "Run"}), {210, 265, 115, 20}),
                Button(kIdCancel, T({"中止", "Stop"}), {130, 265, 65, 20}),
                Static(-1,
                       T({"検索した結果、下記のフォントが改訂の対象となります。\n\n\n"
                          "改訂を実行する場合は、”実行”を押してください。",
                          "The search found the fonts below: they are the ones to revise.\n\n\n"
                          "To revise them, press \"Run\"."}),
                       {20, 10, 405, 45}),
                {kFontList, ControlKind::kListView, "", {21, 70, 415, 190}}}});
  // QuietUi answers this page with kIdOk (Next) and logs that answer, although the page has no
  // message text.
  t.push_back(
      {kStartDialog,
       T(kTitle),
       322,
       197,
       kGothic,
       9,
       false,
       false,
       {DefaultButton(kIdOk, T({"次へ", "Next"}), {181, 170, 60, 20}),
        Button(kIdCancel, T(kStop), {75, 170, 65, 20}),
        Static(-1,
               T({"フォントの改訂を実行する前に、改訂に該当するフォントを検索します。\n\n"
                  "ご利用のコンピュータ内のフォントを検索する場合は”次へ”を押してください。\n\n"
                  "※この検索では、まだ改訂の実行ではありません。",
                  "Before the revision, this computer is searched for the fonts concerned."
                  "\n\nTo search, press \"Next\".\n\nThe search itself changes nothing."}),
               {10, 106, 260, 45}),
        Static(-1,
               T({"クイランのOpenTypeフォント製品に対する改訂プログラムです。",
                  "This program revises QUILLANE OpenType font products."}),
               {10, 5, 295, 10}),
        Static(kStartHeading, T(kStartHeadingText), {10, 25, 285, 9}, true),
        Static(kStartLeft, T(kStartHeadingText), {11, 35, 143, 61}, true),
        Static(kStartRight, T(kStartHeadingText), {164, 36, 143, 61}, true)}});
  // Of all the templates, only this one and the progress dialog set the second boolean.
  t.push_back({kWaitDialog,
               T({"検索中", "Searching"}),
               275,
               126,
               kGothic,
               9,
               false,
               true,
               {Static(-1,
                       T({"しばらくお待ちください。\n\n対象となるフォントを検索中です。",
                          "Please wait.\n\nSearching for the fonts concerned."}),
                       {14, 6, 190, 27}),
                Button(kSearchStop, T(kStop), {108, 104, 50, 14}),
                Edit(kSearchText, {14, 45, 200, 30}, true)}});
  // Each progress bar has a single-line edit beside it (kOverallText, kCurrentText), and two
  // multi-line edits hold the text lines above the bars.
  t.push_back({kProgressDialog,
               T({"フォントを改訂中", "Revising fonts"}),
               427,
               166,
               kShellDlg,
               8,
               false,
               true,
               {Button(kProgressStop, T(kStop), {173, 131, 76, 14}),
                Edit(kProgressLine1, {63, 26, 305, 21}, true),
                Static(-1, T({"全体の進捗", "Overall"}), {17, 61, 40, 8}),
                {kOverallBar, ControlKind::kProgressBar, "", {67, 57, 301, 14}},
                Edit(kOverallText, {373, 56, 35, 14}, false),
                Edit(kProgressLine2, {67, 81, 300, 25}, true),
                Static(-1, T({"現在の進捗", "Current"}), {17, 117, 40, 8}),
                {kCurrentBar, ControlKind::kProgressBar, "", {67, 112, 300, 14}},
                Edit(kCurrentText, {373, 112, 40, 14}, false)}});
  // kEndText starts empty in both end dialogs: its message is set at run time, and QuietUi's
  // MessageOf reads it back from there.
  t.push_back({kEndDialog,
               T(kConfirm),
               287,
               90,
               kShellDlg,
               8,
               false,
               false,
               {DefaultButton(kIdOk, T({"はい", "OK"}), {225, 68, 55, 14}),
                Static(kEndText, "", {15, 15, 250, 40})}});
  // kIdOk carries Yes and kIdCancel No; with messages 102 and 116, Yes means stop.
  t.push_back({kMessageDialog,
               T(kConfirm),
               266,
               90,
               kShellDlg,
               8,
               true,
               false,
               {DefaultButton(kIdOk, T({"はい", "Yes"}), {142, 69, 50, 14}),
                Button(kIdCancel, T({"いいえ", "No"}), {65, 69, 50, 14}),
                Edit(kMessageText, {7, 7, 252, 48}, true)}});
  // The only edit given a vertical scroll bar.
  t.push_back({kOkDialog,
               T(kConfirm),
               258,
               90,
               kShellDlg,
               8,
               true,
               false,
               {DefaultButton(kIdOk, T({"はい", "OK"}), {201, 69, 50, 14}),
                Edit(kMessageText, {7, 7, 244, 51}, true, true)}});
  // kIdOk is Restart; QuietUi presses it only when restartWanted returns true, and otherwise
  // presses Cancel.
  t.push_back({kNormalEndDialog,
               T(kConfirm),
               282,
               90,
               kShellDlg,
               8,
               true,
               false,
               {DefaultButton(kIdOk, T({"再起動", "Restart"}), {150, 65, 60, 14}),
                Button(kIdCancel, T({"キャンセル", "Cancel"}), {75, 65, 50, 14}),
                Static(kEndText, "", {10, 10, 263, 45})}});
  return t;
}

// The CRLF breaks stay in the table texts; when a text reaches the log, OneLine turns each pair
// into " / ".
constexpr char kStopQuestion[] =
    "中止する場合は、”はい”ボタン、\r\n中止しない場合は、”いいえ”ボタンを押してください。";
constexpr char kStopQuestionEnglish[] = "To stop, press \"Yes\";\r\nto go on, press \"No\".";

// Each entry is id, Japanese, English; the ids skip some numbers, and LoadString gives an empty
// string for any id not listed. Entries holding %s leave it for the caller to fill with a file's
// name.
std::vector<MessageText> MakeMessages() {
  return {
      {101, "Refontisのﾊﾞｰｼﾞｮﾝ情報(&A)...", "&About Refontis..."},
      {102, std::string("フォントの改訂を中止します。\r\n\r\n") + kStopQuestion,
       std::string("The font revision will be stopped.\r\n\r\n") + kStopQuestionEnglish},
      {105,
       "改訂が正常に終了しました。\r\n\r\n改訂したフォントを有効にする為に、システムを再起動します"
       "。"
       "\r\n再起動する場合は、”再起動”を押してください。",
       "The fonts were revised successfully.\r\n\r\nWindows restarts so that the revised fonts "
       "take effect.\r\nTo restart now, press \"Restart\"."},
      {106, "フォントの改訂を中止しました。", "The font revision was stopped."},
      {107, "該当するフォントがありませんでした。\r\n\r\n改訂プログラムを終了します。",
       "No font that needs this revision was found.\r\n\r\nThe program ends now."},
      {108, "改訂対象となるフォントが存在しません。\r\n改訂を開始できません。",
       "There is no font to revise.\r\nThe revision cannot start."},
      {109,
       "セットアップの初期化でエラーが発生しました。\r\nマシンを再起動後、今一度、改訂プログラムを"
       "実行して下さい。\r\n改善されない場合は、弊社サポートまで、ご連絡ください。",
       "An error occurred while the program started.\r\nRestart the computer and run the program "
       "again.\r\nIf that does not help, please contact our support."},
      {110, "このOSはサポートしていません。\r\n動作環境をご確認下さい。",
       "This version of Windows is not supported.\r\nPlease check the system requirements."},
      {111,
       "現在、ログオンしているユーザの権限では、改訂できません。\r\nAdministrator権限のあるユーザで"
       "、"
       "ログオンしなおしてください。",
       "The user signed in now has no right to revise the fonts.\r\nPlease sign in again as a "
       "user with administrator rights."},
      {112, "改訂元のフォントが存在しません。\r\n改訂を中止します。",
       "The program holds no font to revise.\r\nThe revision is stopped."},
      {113, "改訂ファイル(%s)の読み込みに失敗しました。",
       "The revision file (%s) could not be read."},
      {114, "改訂元ファイル(%s)の読み込みに失敗しました。",
       "The installed font file (%s) could not be read."},
      {116, std::string("改訂対象フォントの検索を中止します。\r\n\r\n") + kStopQuestion,
       std::string("The search for the fonts will be stopped.\r\n\r\n") + kStopQuestionEnglish},
      {119, "改訂プログラムの差分ファイルの読み込みに失敗しました。",
       "The program's revision data could not be read."},
      {120, "新しいフォントファイル(%s)の情報変更に失敗しました。",
       "The names of the new font file (%s) could not be written."},
      {121, "テンポラリフォルダからフォント(%s)の再構築に失敗しました。",
       "The font (%s) could not be replaced by its revised version."},
      {122, "改訂後のフォントファイル(%s)の作成に失敗しました。",
       "The revised font file (%s) could not be created."},
      {123, "改訂後のフォントファイル(%s)の読み込みに失敗しました。",
       "The revised font file (%s) could not be read back."},
      {124, "改訂後のフォントファイル(%s)のベリファイが一致しません。",
       "The revised font file (%s) does not match what was written."},
      {125,
       "Windowsの再起動を開始できませんでした。\r\n改訂したフォントを有効にする為に、"
       "お手数ですが、Windowsを手動で再起動してください。",
       "Windows could not be restarted.\r\nPlease restart Windows yourself so that the revised "
       "fonts take effect."},
      {126,
       "使用中のため置き換えを予約したフォントは、次回のWindows起動時に有効になります。"
       "\r\n\r\n再起動する場合は、”再起動”を押してください。",
       "Fonts that were in use are replaced when Windows starts next.\r\n\r\nTo restart now, "
       "press \"Restart\"."},
      // Where no restart is needed (Linux): fontconfig's cache was refreshed.
      {127,
       "改訂が正常に終了しました。\r\n\r\nフォントのキャッシュを更新しました。改訂したフォントは、"
       "アプリケーションを起動しなおすと有効になります。",
       "The fonts were revised successfully.\r\n\r\nThe font cache was refreshed: applications "
       "use the revised fonts when they start again."},
  };
}

}  // namespace

// Returns a pointer into controls that stays valid as long as the template does; the first match
// wins, and an absent id gives nullptr.
const ControlTemplate* DialogTemplate::Control(int controlId) const {
  for (const auto& c : controls) {
    if (c.id == controlId) return &c;
  }
  return nullptr;
}

// Both vectors are built once, on the first call, and live until exit, so the returned reference
// stays valid; a function-local static is initialized only once, even under concurrent first
// calls.
const std::vector<DialogTemplate>& DialogTemplates(UiLanguage language) {
  static const std::vector<DialogTemplate> japanese = MakeTemplates(UiLanguage::kJapanese);
  static const std::vector<DialogTemplate> english = MakeTemplates(UiLanguage::kEnglish);
  return language == UiLanguage::kJapanese ? japanese : english;
}

// A linear search over the few templates; an unknown id aborts instead of returning.
const DialogTemplate& Template(int id, UiLanguage language) {
  for (const auto& t : DialogTemplates(language)) {
    if (t.id == id) return t;
  }
  // Every id is one of the program's own constants: an unknown one is a fault of this build,
  // and a message about it would need the very resources that are missing.
  std::abort();
}

// Built once on first use; the lookups below scan it in table order.
const std::vector<MessageText>& MessageTable() {
  static const std::vector<MessageText> messages = MakeMessages();
  return messages;
}

// Returns a fresh copy on every call, in table order; any language other than Japanese takes the
// English texts.
std::vector<std::pair<int, std::string>> StringTable(UiLanguage language) {
  std::vector<std::pair<int, std::string>> strings;
  for (const MessageText& m : MessageTable()) {
    strings.emplace_back(m.id, language == UiLanguage::kJapanese ? m.japanese : m.english);
  }
  return strings;
}

// The first entry with the id wins; an unknown id gives an empty string rather than a failure.
std::string LoadString(int id, UiLanguage language) {
  for (const MessageText& m : MessageTable()) {
    if (m.id == id) return language == UiLanguage::kJapanese ? m.japanese : m.english;
  }
  return {};
}

}  // namespace refontis::app
