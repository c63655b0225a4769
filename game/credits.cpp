// The "Ab." button: who made this.
#include "game/language.h"
#include "game/unit1.h"
#include "platform/message_box.h"

const char* const TForm1::kCredits =
    "制作：オルヴァン４ C++/SDL移植チーム\r"
    "制作日：2026年12月12日\r"
    "制作グループ：orvan4 project\r"
    "E-mail：なし（連絡先は同梱のREADME.mdに）\r"
    "ホームページ：同梱のREADME.md\r"
    "続編の希望や感想など、お気軽にお寄せください！";

// PlayClick is called before the box opens and again after ShowMessageBox returns. The credits go
// through Tr under "kCredits", so a catalogue may replace them.
void TForm1::BitBtn3Click() {
  PlayClick();
  platform::ShowMessageBox(language::Tr("kCredits", kCredits));
  PlayClick();
}
