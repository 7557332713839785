// The one-member read that every reader offers through its pass.
#include "archive/archive_reader.h"

namespace {

// A sink that wants only the member at index_. It copies that member's bytes into *out during
// take, because the data is valid only for the length of the call.
class OneMember : public ArchiveMemberSink {
 public:
  OneMember(std::size_t index, std::vector<unsigned char>* out) : index_(index), out_(out) {}
  bool wants(std::size_t index, const ArchiveMember&) override { return index == index_; }
  void take(std::size_t, const ArchiveMember& member, const unsigned char* data, const ArchiveProblem& problem) override {
    result = problem;
    if (problem.ok()) out_->assign(data, data + member.size);
  }
  // Stays "member not reached" if readMembers never calls take for the wanted member.
  ArchiveProblem result{ArchiveStatus::Damaged, "member not reached"};

 private:
  std::size_t index_;
  std::vector<unsigned char>* out_;
};

}  // namespace

ArchiveProblem readArchiveMember(ArchiveReader& reader, std::size_t index, std::uint64_t maxSize,
                                 std::vector<unsigned char>* out) {
  // Cleared first, so every failure leaves *out empty.
  out->clear();
  if (index >= reader.members().size()) return ArchiveProblem{ArchiveStatus::Damaged, "no such member"};
  OneMember sink(index, out);
  reader.readMembers(maxSize, sink);
  return sink.result;
}
