// The program's table of images, which views read to paint the images named by resource id.
#include <atomic>

#include "platform/ui/image.h"

namespace {

std::atomic<const UiImageTable*> gpImageTable{nullptr};

}  // namespace

void SetUiImageTable(const UiImageTable* table) {
  gpImageTable.store(table);
}

const ImageData* FindUiBitmap(int resourceId) {
  const UiImageTable* table = gpImageTable.load();
  return table && table->findBitmap ? table->findBitmap(resourceId) : nullptr;
}

const ImageData* FindUiIcon(int resourceId) {
  const UiImageTable* table = gpImageTable.load();
  return table && table->findIcon ? table->findIcon(resourceId) : nullptr;
}
