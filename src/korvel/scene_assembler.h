// scene_assembler: the text of each scene, put together from the data's
// literal runs and the scene's value texts, one per variable, each made
// once however often the scene uses it. The scene writer writes these
// texts; the manifest lists the same value texts.
#ifndef KORVEL_KORVEL_SCENE_ASSEMBLER_H_
#define KORVEL_KORVEL_SCENE_ASSEMBLER_H_

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/value_text.h"
#include "korvel/value_table.h"
#include "korvel/variables.h"

namespace korvel {

// The value texts of one scene, one per variable, each made once however
// often the scene uses it: a number's decimal text, a text's bytes, or a
// vector's "<x, y, z>" made from its components' decimal texts. Two
// speed tricks, each measured with bench/run (the figures are in the
// README's Performance section): a text lives in a slot of slot_size bytes
// and is copied out with one fixed-size move, a longer one kept apart; and
// the values are fetched for scenes_per_batch scenes at a time, block by
// block, each block's rows for those scenes read in one sweep.
class ValueTexts {
 public:
  // The bytes of a text's slot, and the most copied by one put().
  static constexpr std::size_t slot_size = 16;
  // The scenes whose values are fetched at once.
  static constexpr std::int64_t scenes_per_batch = 16;

  // Texts of `var_count` variables with `decimals` decimals (0 to 9), for
  // scenes made `stride` apart: a batch holds the scenes scene, scene +
  // stride, ... (a worker of the scene pool makes every stride-th scene).
  ValueTexts(std::size_t var_count, int decimals, std::int64_t stride = 1);
  // Makes the texts of scene `scene` (from 1).
  void make(const ValueTable& values, std::int64_t scene);
  // The length of variable v's text.
  std::size_t length(std::size_t v) const {
    return lengths_[v] < long_length ? lengths_[v] : long_lengths_[v];
  }
  // Copies variable v's text to `out` and returns its end. `out` must have
  // room for slot_size bytes even when the text is shorter.
  char* put(std::size_t v, char* out) const;

 private:
  // Copies the values of up to scenes_per_batch scenes from `scene` on
  // into batch_, scene by scene.
  void load_batch(const ValueTable& values, std::int64_t scene);
  // Copies the components of the vectors of `scenes` scenes from `first`
  // (from 0) on into vector_batch_, scene by scene.
  void load_vectors(const ValueTable& values, std::size_t first,
                    std::size_t scenes);
  // Makes the texts of the vectors of scene `scene`, after those of the
  // other variables, whose long texts end at `long_at` in long_texts_.
  void make_vectors(const ValueTable& values, std::int64_t scene,
                    std::size_t long_at);

  std::int64_t stride_;
  std::vector<float> batch_;  // batch_count_ rows of one value per variable
  std::int64_t batch_first_ = 0;
  std::int64_t batch_count_ = 0;
  // The variable of each column of the blocks, block after block, skip for
  // a column whose variable was placed in a later block; made at the first
  // batch.
  static constexpr std::uint32_t skip = 0xFFFFFFFFu;
  std::vector<std::uint32_t> variable_at_;
  // The components of every vector (--vectors), side by side in each of
  // batch_count_ rows.
  std::vector<float> vector_batch_;
  std::size_t components_ = 0;
  int decimals_;
  // A length from long_length on, which only a text value reaches, is in
  // long_lengths_.
  static constexpr std::size_t long_length = 255;
  std::vector<unsigned char> lengths_;  // a byte each, to stay in the cache
  std::string slots_;
  std::vector<std::size_t> long_begins_;  // per variable, in long_texts_
  std::vector<std::size_t> long_lengths_;
  std::string long_texts_;
};

// The text of one scene as the pieces it is written in, in order: the
// bytes put together in `copied`, and between them the data's long
// literal runs where they stand in the data.
struct SceneText {
  std::string copied;
  std::vector<iovec> pieces;
};

// The data as literal runs between the references that the collection
// recorded, from which the text of each scene is put together.
class SceneAssembler {
 public:
  // A speed trick (its gain is in bench/README.md): a literal run of at
  // least long_literal bytes is written from the data where it stands, by
  // the writev of the scene's pieces, in place of being copied together
  // with the rest; a shorter one costs less to copy than a piece of its
  // own costs the kernel.
  static constexpr std::size_t long_literal = 4096;

  // Takes the references recorded in `variables` (by collect_variables on
  // `data`); both must outlive the assembler. Values are written with
  // `decimals` decimals (0 to 9).
  // Scenes made `stride` apart are made fastest (ValueTexts).
  SceneAssembler(std::string_view data, const VariableTable& variables,
                 int decimals = default_decimals, std::int64_t stride = 1);

  // Returns the pieces of scene `scene` (from 1), made in `out` and valid
  // while `out` and the data are left alone. The scenes of one assembler
  // are made one at a time.
  std::span<const iovec> assemble(const ValueTable& values, std::int64_t scene,
                                  SceneText& out);
  // The number of references of a scene.
  std::size_t reference_count() const { return pieces_.size(); }

 private:
  std::string_view data_;
  const std::vector<Reference>& pieces_;  // each after the literal run before
  std::size_t tail_ =
      0;  // where the literal run after the last reference begins
  std::size_t literal_bytes_ = 0;
  std::size_t long_literal_bytes_ = 0;  // in runs of long_literal bytes or more
  std::vector<std::size_t> references_;  // per variable, how many
  ValueTexts texts_;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCENE_ASSEMBLER_H_
