#include "store/record_image.h"

#include <algorithm>

#include "platform/file_io.h"

namespace pivex {

namespace {

// The bytes of the file image: the class area and every slot's record.
constexpr std::size_t kImageSize = entry_record_offset(END_SLOT);

}  // namespace

RecordImage::RecordImage() : bytes_(kImageSize), kept_(END_SLOT, 0) {}

void RecordImage::clear() {
  std::fill(kept_.begin(), kept_.end(), 0);
  class_area_bytes_ = 0;
}

long RecordImage::load(platform::File& file, int& error) {
  std::fill(kept_.begin(), kept_.end(), 0);
  const long got = file.read_at(0, bytes_.data(), bytes_.size());
  if (got < 0) {
    error = file.error_number();
    class_area_bytes_ = -1;
    return got;
  }
  class_area_bytes_ = std::min<long>(got, CLASS_AREA_SIZE);
  for (int slot = 0; slot < END_SLOT && static_cast<long>(entry_record_offset(slot + 1)) <= got; ++slot) {
    kept_[static_cast<std::size_t>(slot)] = 1;
  }
  return got;
}

void RecordImage::load_failed() {
  std::fill(kept_.begin(), kept_.end(), 0);
  class_area_bytes_ = -1;
}

long RecordImage::class_area(ClassArea& area) const {
  if (class_area_bytes_ != CLASS_AREA_SIZE) return class_area_bytes_;
  ClassAreaBytes bytes{};
  std::copy_n(bytes_.begin(), bytes.size(), bytes.begin());
  decode_class_area(bytes, area);
  return class_area_bytes_;
}

void RecordImage::set_class_area(const ClassAreaBytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  class_area_bytes_ = CLASS_AREA_SIZE;
}

bool RecordImage::record_bytes(int slot, EntryRecordBytes& out) const {
  if (!is_kept(slot)) return false;
  std::copy_n(bytes_.begin() + entry_record_offset(slot), out.size(), out.begin());
  return true;
}

void RecordImage::keep(int slot, const std::uint8_t* bytes) {
  std::copy_n(bytes, ENTRY_RECORD_SIZE, record(slot));
  kept_[static_cast<std::size_t>(slot)] = 1;
}

void RecordImage::forget(int slot) { kept_[static_cast<std::size_t>(slot)] = 0; }

bool RecordImage::joins_stretch(int last, int next) const {
  // The unit in which the operating system writes a file to the disk.
  constexpr std::uint32_t kPageSize = 4096;
  if (next >= END_SLOT) return false;
  const std::uint32_t last_end = entry_record_offset(last) + ENTRY_RECORD_SIZE - 1;
  if (entry_record_offset(next) / kPageSize > last_end / kPageSize + 1) return false;
  for (int g = last + 1; g < next; ++g) {
    if (kept_[static_cast<std::size_t>(g)] == 0) return false;
  }
  return true;
}

}  // namespace pivex
