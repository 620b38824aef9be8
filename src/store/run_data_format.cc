#include "store/run_data_format.h"

#include <algorithm>

namespace pivex {

namespace {

void put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v & 0xFF);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t get16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

template <typename T, std::size_t N>
void put_bytes(std::uint8_t* out, const std::array<T, N>& field) {
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(field[i]);
}

template <typename T, std::size_t N>
void get_bytes(const std::uint8_t* in, std::array<T, N>& field) {
  for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<T>(in[i]);
}

}  // namespace

void encode_class_record(const ClassRecord& r, std::uint8_t* out) {
  put_bytes(out + CLASS_NAME, r.name);
  out[CLASS_NEXT] = r.next_class;
  out[CLASS_FLAGS] = r.flags;
  put16(out + CLASS_STARTER_COUNT, r.starter_count);
  put16(out + CLASS_AWARD_PLACES, r.award_places);
  put16(out + CLASS_PRIZE_PLACES, r.prize_places);
  put16(out + CLASS_TIME_LIMIT, r.time_limit);
  put16(out + CLASS_QUALIFY_PLACES, r.qualify_places);
  put16(out + CLASS_START_TIME, r.start_time);
  put16(out + CLASS_ADVANCE_ORDER, r.advance_order);
  put16(out + CLASS_LIST_HEAD, r.list_head);
  put16(out + CLASS_LATEST_START, r.latest_start);
  put16(out + CLASS_RANKED_COUNT, r.ranked_count);
  put16(out + CLASS_FIRST_BIB, r.first_bib);
}

void decode_class_record(const std::uint8_t* in, ClassRecord& r) {
  get_bytes(in + CLASS_NAME, r.name);
  r.next_class = in[CLASS_NEXT];
  r.flags = in[CLASS_FLAGS];
  r.starter_count = get16(in + CLASS_STARTER_COUNT);
  r.award_places = get16(in + CLASS_AWARD_PLACES);
  r.prize_places = get16(in + CLASS_PRIZE_PLACES);
  r.time_limit = get16(in + CLASS_TIME_LIMIT);
  r.qualify_places = get16(in + CLASS_QUALIFY_PLACES);
  r.start_time = get16(in + CLASS_START_TIME);
  r.advance_order = get16(in + CLASS_ADVANCE_ORDER);
  r.list_head = get16(in + CLASS_LIST_HEAD);
  r.latest_start = get16(in + CLASS_LATEST_START);
  r.ranked_count = get16(in + CLASS_RANKED_COUNT);
  r.first_bib = get16(in + CLASS_FIRST_BIB);
}

ClassAreaBytes encode_class_area(const ClassArea& area) {
  ClassAreaBytes bytes{};
  put_bytes(bytes.data() + HEADER_MAGIC, area.header.magic);
  put16(bytes.data() + HEADER_BASE_HOUR, area.header.base_hour);
  for (int i = 1; i < CLASS_RECORDS; ++i) {
    encode_class_record(area.classes[static_cast<std::size_t>(i)], bytes.data() + i * CLASS_RECORD_SIZE);
  }
  return bytes;
}

void decode_class_area(const ClassAreaBytes& bytes, ClassArea& area) {
  get_bytes(bytes.data() + HEADER_MAGIC, area.header.magic);
  area.header.base_hour = get16(bytes.data() + HEADER_BASE_HOUR);
  area.classes[0] = ClassRecord{};
  for (int i = 1; i < CLASS_RECORDS; ++i) {
    decode_class_record(bytes.data() + i * CLASS_RECORD_SIZE, area.classes[static_cast<std::size_t>(i)]);
  }
}

StageResultBytes encode_stage_result(const StageResult& s) {
  StageResultBytes out{};
  out[STAGE_CLASS_INDEX] = s.class_index;
  out[STAGE_STATUS] = s.status;
  put16(out.data() + STAGE_START, s.start);
  put16(out.data() + STAGE_FINISH, s.finish);
  put16(out.data() + STAGE_ELAPSED, s.elapsed);
  put16(out.data() + STAGE_PLACE, s.place);
  return out;
}

StageResult decode_stage_result(const std::uint8_t* in) {
  StageResult s;
  s.class_index = in[STAGE_CLASS_INDEX];
  s.status = in[STAGE_STATUS];
  s.start = get16(in + STAGE_START);
  s.finish = get16(in + STAGE_FINISH);
  s.elapsed = get16(in + STAGE_ELAPSED);
  s.place = get16(in + STAGE_PLACE);
  return s;
}

EntryRecordBytes encode_entry_record(const EntryRecord& r) {
  EntryRecordBytes out{};
  put16(out.data() + RECORD_SLOT_INDEX, r.slot_index);
  put16(out.data() + RECORD_ENTRY_NUMBER, r.entry_number);
  put_bytes(out.data() + RECORD_NAME, r.name);
  put_bytes(out.data() + RECORD_READING, r.reading);
  for (int k = 0; k < STAGES; ++k) {
    const StageResultBytes s = encode_stage_result(r.stage[static_cast<std::size_t>(k)]);
    std::copy(s.begin(), s.end(), out.begin() + RECORD_STAGE + STAGE_RESULT_SIZE * k);
  }
  out[RECORD_AGE] = r.age;
  out[RECORD_RESERVED] = 0;
  put_bytes(out.data() + RECORD_CLUB, r.club);
  put_bytes(out.data() + RECORD_PREFECTURE, r.prefecture);
  return out;
}

void decode_entry_record(const EntryRecordBytes& in, EntryRecord& r) {
  r.slot_index = get16(in.data() + RECORD_SLOT_INDEX);
  r.entry_number = get16(in.data() + RECORD_ENTRY_NUMBER);
  get_bytes(in.data() + RECORD_NAME, r.name);
  get_bytes(in.data() + RECORD_READING, r.reading);
  for (int k = 0; k < STAGES; ++k) {
    r.stage[static_cast<std::size_t>(k)] = decode_stage_result(in.data() + RECORD_STAGE + STAGE_RESULT_SIZE * k);
  }
  r.age = in[RECORD_AGE];
  get_bytes(in.data() + RECORD_CLUB, r.club);
  get_bytes(in.data() + RECORD_PREFECTURE, r.prefecture);
}

StagePlace read_stage_place(const std::uint8_t* record, int stage) {
  return StagePlace{record[stage_field_offset(stage, STAGE_STATUS)],
                    get16(record + stage_field_offset(stage, STAGE_PLACE))};
}

void write_stage_place(std::uint8_t* record, int stage, StagePlace value) {
  record[stage_field_offset(stage, STAGE_STATUS)] = value.status;
  put16(record + stage_field_offset(stage, STAGE_PLACE), value.place);
}

}  // namespace pivex
