#include "market/UtilSettings.h"

#include <cstdlib>

namespace {

UtilSettings g_settings;
void* g_barBuffer = nullptr;
std::size_t g_barBufferBytes = 0;

}  // namespace

UtilSettings& Settings() { return g_settings; }

std::string UserFile(const std::string& name) { return g_settings.userFolder + name; }

void* GetBarBuffer() {
  if (!g_barBuffer) {
    int records = g_settings.maxDataRecords > 0 ? g_settings.maxDataRecords : 0;
    std::size_t bytes = static_cast<std::size_t>(records) * 40 + 100;
    g_barBuffer = std::calloc(1, bytes);
    g_barBufferBytes = g_barBuffer ? bytes : 0;
  }
  return g_barBuffer;
}

std::size_t BarBufferBytes() { return g_barBufferBytes; }

void FreeBarBuffer() {
  std::free(g_barBuffer);
  g_barBuffer = nullptr;
  g_barBufferBytes = 0;
}
