/*
 * Holds the icon in one file-local bitmap, replaced by each SetApplicationIcon.
 */
#include "platform/app_icon.h"

namespace platform {
namespace {
Bitmap g_icon;
}  // namespace

void SetApplicationIcon(const Bitmap& icon) { g_icon = icon; }
const Bitmap& ApplicationIcon() { return g_icon; }

}  // namespace platform
