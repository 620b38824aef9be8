#include "store/run_data_intent.h"

#include "platform/file_io.h"
#include "store/guarded_run_file.h"
#include "store/intent_startup.h"

namespace pivex {

RunDataIntent::RunDataIntent(platform::FileSystem& files) : log_(files) {}

RunDataIntent::~RunDataIntent() = default;

std::unique_ptr<platform::File> RunDataIntent::guard(std::unique_ptr<platform::File> file) {
  log_.tie(file->identity());
  auto guarded = std::make_unique<GuardedRunFile>(std::move(file), log_);
  guarded_ = guarded.get();
  return guarded;
}

void RunDataIntent::begin_operation(IntentLabel label) {
  if (guarded_ != nullptr) guarded_->begin_operation(label);
}

bool RunDataIntent::end_operation(int& error) {
  if (guarded_ == nullptr) return true;
  if (guarded_->end_operation()) return true;
  error = guarded_->error_number() != 0 ? guarded_->error_number() : log_.error_number();
  return false;
}

bool RunDataIntent::in_operation() const { return guarded_ != nullptr && guarded_->in_operation(); }

bool RunDataIntent::undo_operation(std::uint64_t end_before, int& error) {
  if (guarded_ == nullptr) return true;
  IntentRepair repair;
  if (guarded_->undo_operation(end_before, repair)) return true;
  error = guarded_->error_number();
  return false;
}

void RunDataIntent::prepare_result_write(int slot, int stage) {
  if (guarded_ != nullptr) guarded_->keep_record_before_result(slot, stage);
}

StatusCode RunDataIntent::repair_after_cut(platform::File& run_data, const std::string& run_data_name,
                                           StartupOutput& out, bool& repaired) {
  return pivex::repair_after_cut(log_, run_data, run_data_name, out, repaired_at_start_, repaired);
}

bool RunDataIntent::acknowledge_repair(int& error) {
  if (log_.acknowledge()) return true;
  error = log_.error_number();
  return false;
}

StatusCode RunDataIntent::start(const std::string& run_data_name, StartupOutput& out) {
  return start_intent(log_, run_data_name, out);
}

}  // namespace pivex
