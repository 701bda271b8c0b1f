/*
 * Builds each scene's bytes from the data's literal runs and the scene's value texts, and returns
 * them as a list of pieces ready for writev. SceneAssembler::assemble first has ValueTexts::make
 * turn one scene's values into texts, then uses their lengths to size the buffer, and only then
 * copies, since the pieces point into that buffer. ValueTexts in turn fetches floats a batch of
 * scenes at a time and refills the batch when a scene falls outside it. Both objects overwrite
 * their state with each scene, so a scene must be finished with before the next is made.
 */
#include "korvel/scene_assembler.h"

#include <algorithm>
#include <cstring>

#include "korvel/vector_columns.h"

namespace korvel {

ValueTexts::ValueTexts(std::size_t var_count, int decimals, std::int64_t stride)
    : stride_(stride),
      decimals_(decimals),
      lengths_(var_count, 0),
      slots_(var_count * slot_size + max_value_text, '\0'),
      long_begins_(var_count, 0),
      long_lengths_(var_count, 0) {}

// The batch is remembered by scene number alone, not by table, and the column map is built once,
// so one object must be used with the same `values` throughout.
void ValueTexts::load_batch(const ValueTable& values, std::int64_t scene) {
  const std::size_t count = lengths_.size();
  if (variable_at_.empty()) {
    std::vector<std::size_t> block_at(values.blocks.size() + 1, 0);
    for (std::size_t b = 0; b < values.blocks.size(); ++b) {
      block_at[b + 1] = block_at[b] + values.blocks[b].width;
    }
    variable_at_.assign(block_at.back(), skip);
    for (std::size_t v = 0; v < count; ++v) {
      const ValueTable::Place place = values.places[v];
      // Such a variable gets no column, so its float in batch_ stays 0 and make writes a number's
      // text for it, which make_vectors then replaces.
      if (place.block == ValueTable::no_block) continue;  // a vector
      variable_at_[block_at[place.block] + place.column] =
          static_cast<std::uint32_t>(v);
    }
  }
  const std::size_t first = static_cast<std::size_t>(scene - 1);
  const std::size_t stride = static_cast<std::size_t>(stride_);
  // The batch shrinks to the rows that exist. With 10 rows, scene 3 and a stride of 4, first is 2
  // and (10 - 2 - 1) / 4 + 1 = 2 scenes fit, at rows 2 and 6.
  std::size_t scenes = scenes_per_batch;
  for (const ValueTable::Block& block : values.blocks) {
    // A block with no live column may hold fewer rows and must not shorten the batch.
    if (block.live == 0) continue;
    const std::size_t size = block.rows.size() / block.width;
    scenes = std::min(scenes, size > first ? (size - first - 1) / stride + 1
                                           : std::size_t{1});
  }
  batch_.resize(scenes * count);
  const std::uint32_t* variable = variable_at_.data();
  for (const ValueTable::Block& block : values.blocks) {
    // A block with fewer rows holds no variable's values any more.
    if (block.rows.size() < (first + (scenes - 1) * stride + 1) * block.width) {
      // The map runs over all blocks, so a block passed over must still move the pointer by its
      // width, or later columns would go to the wrong variables.
      variable += block.width;
      continue;
    }
    const float* row = block.rows.data() + first * block.width;
    for (std::size_t k = 0; k < scenes; ++k, row += stride * block.width) {
      float* const out = batch_.data() + k * count;
      for (std::size_t c = 0; c < block.width; ++c) {
        if (variable[c] != skip) out[variable[c]] = row[c];
      }
    }
    variable += block.width;
  }
  if (!values.vectors.empty()) load_vectors(values, first, scenes);
  batch_first_ = scene;
  batch_count_ = static_cast<std::int64_t>(scenes);
}

// Has no row check of its own: it relies on the `scenes` that load_batch worked out. Components
// are laid out in the order of values.vectors, the order in which make_vectors reads them back.
void ValueTexts::load_vectors(const ValueTable& values, std::size_t first,
                              std::size_t scenes) {
  components_ = 0;
  for (const ValueTable::Vector& vector : values.vectors) {
    components_ += vector.count;
  }
  vector_batch_.resize(scenes * components_);
  std::size_t at = 0;
  for (const ValueTable::Vector& vector : values.vectors) {
    for (std::size_t c = 0; c < vector.count; ++c, ++at) {
      const ValueTable::Place place = vector.components[c];
      const ValueTable::Block& block = values.blocks[place.block];
      const float* row = block.rows.data() + first * block.width + place.column;
      for (std::size_t k = 0; k < scenes;
           ++k, row += static_cast<std::size_t>(stride_) * block.width) {
        vector_batch_[k * components_ + at] = *row;
      }
    }
  }
}

void ValueTexts::make(const ValueTable& values, std::int64_t scene) {
  // Reloads for a scene before the batch, off its stride or past its end. batch_count_ starts at
  // 0, so the first call loads too.
  if (scene < batch_first_ || (scene - batch_first_) % stride_ != 0 ||
      (scene - batch_first_) / stride_ >= batch_count_) {
    load_batch(values, scene);
  }
  const float* const row =
      batch_.data() +
      static_cast<std::size_t>((scene - batch_first_) / stride_) *
          lengths_.size();
  // Long texts are packed from the start again for each scene. They are found by offset, not by
  // pointer, because long_texts_ may move when it grows.
  std::size_t long_at = 0;
  for (std::size_t v = 0; v < lengths_.size(); ++v) {
    const float value = row[v];
    // A text written into its slot may run over into the next ones, which
    // are written after it; max_value_text bytes after the last slot take
    // the longest.
    char* const text = slots_.data() + v * slot_size;
    std::string_view bytes;
    if (ValueTable::is_text(value)) {
      bytes = values.text(value);
      if (bytes.size() <= slot_size) {
        std::memcpy(text, bytes.data(), bytes.size());
      }
    } else {
      bytes = std::string_view(text, write_value_text(value, decimals_, text));
    }
    const std::size_t length = bytes.size();
    // A number's long text still lies across the following slots here, so it has to be copied out
    // before the next variable is written.
    if (length > slot_size) {
      if (long_texts_.size() < long_at + length) {
        // long_at is never above the old size, so twice that size plus `length` has room for this
        // text.
        long_texts_.resize(2 * long_texts_.size() + length);
      }
      std::memcpy(long_texts_.data() + long_at, bytes.data(), length);
      long_begins_[v] = long_at;
      long_lengths_[v] = length;
      long_at += length;
    }
    // A text of 300 bytes is stored as 255, which sends length() to long_lengths_; one of 20 bytes
    // is stored as 20, but its bytes are still in long_texts_.
    lengths_[v] = static_cast<unsigned char>(std::min(length, long_length));
  }
  if (!values.vectors.empty()) make_vectors(values, scene, long_at);
}

// Must run after the loop in make, which writes every slot and may run over into a neighbour's.
void ValueTexts::make_vectors(const ValueTable& values, std::int64_t scene,
                              std::size_t long_at) {
  const float* component =
      vector_batch_.data() +
      static_cast<std::size_t>((scene - batch_first_) / stride_) * components_;
  char text[max_vector_text];
  for (const ValueTable::Vector& vector : values.vectors) {
    if (vector.count == 0) continue;
    const std::size_t v = vector.variable;
    const std::size_t length =
        write_vector_text(component, vector.count, decimals_, text);
    component += vector.count;
    // The texts of the other variables are in their slots already, so a
    // vector's text goes into its slot only when it fits there.
    if (length <= slot_size) {
      std::memcpy(slots_.data() + v * slot_size, text, length);
    } else {
      if (long_texts_.size() < long_at + length) {
        long_texts_.resize(2 * long_texts_.size() + length);
      }
      std::memcpy(long_texts_.data() + long_at, text, length);
      long_begins_[v] = long_at;
      long_lengths_[v] = length;
      long_at += length;
    }
    lengths_[v] = static_cast<unsigned char>(std::min(length, long_length));
  }
}

char* ValueTexts::put(std::size_t v, char* out) const {
  const std::size_t length = lengths_[v];
  if (length <= slot_size) {
    // Moves the whole slot whatever the length; the returned end counts only the text, so the next
    // write covers the surplus.
    std::memcpy(out, slots_.data() + v * slot_size, slot_size);
    return out + length;
  }
  // The byte in lengths_ stops at 255, so the full length has to come from length().
  const std::size_t whole = this->length(v);
  std::memcpy(out, long_texts_.data() + long_begins_[v], whole);
  return out + whole;
}

SceneAssembler::SceneAssembler(std::string_view data,
                               const VariableTable& variables, int decimals,
                               std::int64_t stride)
    : data_(data),
      pieces_(variables.references()),
      references_(variables.var_count(), 0),
      texts_(variables.var_count(), decimals, stride) {
  // A run goes from just after one reference's close to the next one's open. In 20 bytes of data
  // with a reference open at 5 and closed at 8, the runs are 5 and 11 bytes and tail_ is 9.
  std::size_t literal = 0;
  const auto count = [this](std::size_t length) {
    literal_bytes_ += length;
    // This must split the runs just as assemble does, by long_literal, or the buffer sized there
    // would not match what is copied into it.
    if (length >= long_literal) long_literal_bytes_ += length;
  };
  for (const Reference& piece : pieces_) {
    count(piece.open - literal);
    ++references_[piece.variable];
    literal = piece.close + 1;
  }
  tail_ = literal;
  count(data.size() - tail_);
}

std::span<const iovec> SceneAssembler::assemble(const ValueTable& values,
                                                std::int64_t scene,
                                                SceneText& text) {
  texts_.make(values, scene);
  // The exact number of bytes to be copied, so that `copied` is sized once and never moves under
  // the pieces pointing into it.
  std::size_t size = literal_bytes_ - long_literal_bytes_;
  for (std::size_t v = 0; v < references_.size(); ++v) {
    size += references_[v] * texts_.length(v);
  }
  text.copied.resize(size + ValueTexts::slot_size);
  text.pieces.clear();
  char* out = text.copied.data();
  char* copied_from = out;
  // Ends the piece of copied bytes before `out`, and adds the long run of
  // `length` bytes of the data from `at`.
  const auto add_long_run = [&](std::size_t at, std::size_t length) {
    // Two long runs with nothing copied between them give no empty piece.
    if (out != copied_from) {
      text.pieces.push_back(
          {copied_from, static_cast<std::size_t>(out - copied_from)});
    }
    // iovec has no const pointer, hence the cast; writev only reads the bytes.
    text.pieces.push_back({const_cast<char*>(data_.data() + at), length});
    copied_from = out;
  };
  std::size_t literal = 0;
  // A speed trick (its gain is in the README's Performance section): a
  // literal run of at most short_literal bytes, as between the references
  // of a scene dense with them, is copied in one fixed-size move in place
  // of a call to memcpy. The bytes moved beyond it are overwritten by what
  // follows, and the text has slot_size bytes of room at its end.
  constexpr std::size_t short_literal = ValueTexts::slot_size;
  for (const Reference& piece : pieces_) {
    const std::size_t length = piece.open - literal;
    // The second test keeps the fixed-size read inside the data; a short run too near its end
    // takes the exact copy below.
    if (length <= short_literal && literal + short_literal <= data_.size()) {
      std::memcpy(out, data_.data() + literal, short_literal);
      out += length;
    } else if (length < long_literal) {
      std::memcpy(out, data_.data() + literal, length);
      out += length;
    } else {
      add_long_run(literal, length);
    }
    out = texts_.put(piece.variable, out);
    literal = piece.close + 1;
  }
  const std::size_t tail = data_.size() - tail_;
  if (tail < long_literal) {
    std::memcpy(out, data_.data() + tail_, tail);
    out += tail;
  } else {
    add_long_run(tail_, tail);
  }
  // Closes the last copied piece at the text's true end, leaving out the spare slot_size bytes.
  // Literals of 100, 5000 and 10 bytes around two 3-byte values give pieces of 103, 5000 and 13
  // bytes.
  if (out != copied_from) {
    text.pieces.push_back(
        {copied_from, static_cast<std::size_t>(out - copied_from)});
  }
  return text.pieces;
}

}  // namespace korvel
