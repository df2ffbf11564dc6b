// The EPD file commands: read a file line by line, decode each line, work on the
// record, write it back in canonical form. One record in memory at a time.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "epd/epd_glue_internal.h"
#include "epd/epd_kit.h"

namespace tolvak {

namespace {

// Only epdbfix, epdpfga and epdpflc name a file they cannot open (`report`); the other
// commands fail with the fault line alone.
FILE* OpenInput(const char* name, bool report) {
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr && report) GluePrintf("Can't open %s for reading\n", name);
  // A directory opens but reads as an empty file: it would pass as one with no records.
  struct stat st;
  if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    GluePrintf("Can't open %s for reading: it is a directory\n", name);
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// The output is created afresh; were it the input, the records would be lost before
// they are read.
FILE* OpenOutput(const char* input_name, const char* name, bool report) {
  struct stat a, b;
  if (stat(input_name, &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    GluePrintf("The input and the output are the same file: %s\n", name);
    return nullptr;
  }
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr && report) GluePrintf("Can't open %s for writing\n", name);
  return f;
}

// Reads the records of `in` one by one and hands each to work(record, number), which
// returns false to fail the command. A line that is no record fails it silently.
template <typename Work>
bool ForEachRecord(FILE* in, const char* name, Work&& work) {
  static char line[kEpdLineSize];
  for (long n = 1;; ++n) {
    const LineRead got = ReadEpdLine(in, line, sizeof line);
    if (got == LineRead::kEnd) {
      // The end of the records, unless the reading failed.
      if (!std::ferror(in)) return true;
      GluePrintf("Can't read line %ld of %s\n", n, name);
      return false;
    }
    if (got == LineRead::kTooLong) {
      GluePrintf("Line %ld of %s is longer than %d characters.\n", n, name, kEpdLineSize - 1);
      return false;
    }
    EpdRecord* record = DecodeEpdRecord(line);
    if (record == nullptr) return false;
    const bool ok = work(record, n);
    EPDFreeRecord(record);
    if (!ok) return false;
  }
}

bool WriteRecord(FILE* out, const char* name, EpdRecord* record) {
  char* text = EPDEncode(record);
  const bool ok = std::fputs(text, out) >= 0 && std::fputc('\n', out) != EOF && std::fflush(out) == 0;
  EPDMemoryFree(text);
  if (!ok) GluePrintf("Can't write to %s\n", name);
  return ok;
}

// Input to output, each record changed by edit(record, number) (false fails).
template <typename Edit>
bool Transform(const char* in_name, const char* out_name, bool report, Edit&& edit) {
  FILE* in = OpenInput(in_name, report);
  if (in == nullptr) return false;
  FILE* out = OpenOutput(in_name, out_name, report);
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  const bool ok = ForEachRecord(in, in_name, [&](EpdRecord* record, long n) {
    return edit(record, n) && WriteRecord(out, out_name, record);
  });
  std::fclose(in);
  const bool closed = std::fclose(out) == 0;
  return ok && closed;
}

// The record's position in the kit; an illegal one fails the command.
bool LoadLegalPosition(const EpdRecord* record, long) {
  KitLoadFromRecord(record);
  return KitPositionLegal();
}

void ReplaceOperandText(EpdOperand* operand, const char* text) {
  if (std::strcmp(operand->text, text) == 0) return;
  EPDMemoryFree(operand->text);
  operand->text = EPDStringGrab(text);
}

// Whether one more move can be executed and its replies generated without reaching
// the kit's history or move-tree limits (a very long variation stops there).
bool RoomForAnotherPly() {
  return kit.executed < kKitHistorySize - 2 && kit.list_base + kit.list_count + 640 < kKitTreeLimit;
}

// pv and sv: each move read in the position its predecessors reach, up to the first
// one that cannot be read.
void RepairVariation(EpdOperation* op) {
  for (EpdOperand* o = op->head; o != nullptr; o = o->next) {
    const KitMove* m = DecodeSan(o->text, false);
    if (m == nullptr || !RoomForAnotherPly()) break;
    const std::string san = KitSan(*m);
    ReplaceOperandText(o, san.c_str());
    KitMove* listed = nullptr;
    for (int i = 0; i < kit.list_count && listed == nullptr; ++i) {
      KitMove& k = KitCurrentList()[i];
      if (k.from == m->from && k.to == m->to && k.piece == m->piece && k.captured == m->captured &&
          k.special == m->special)
        listed = &k;
    }
    if (listed == nullptr) EPDFatal("EPDRepairVariation: can't find move");
    EPDExecute(listed);
    GenerateKitMoves();
  }
  UndoAllKitMoves();
}

bool RepairRecord(EpdRecord* record, long n) {
  if (!LoadLegalPosition(record, n)) return false;
  GenerateKitMoves();
  for (EpdOperation* op = record->head; op != nullptr; op = op->next) {
    const bool all = std::strcmp(op->opcode, "am") == 0 || std::strcmp(op->opcode, "bm") == 0;
    const bool first = std::strcmp(op->opcode, "pm") == 0 || std::strcmp(op->opcode, "sm") == 0;
    if (all || first) {
      for (EpdOperand* o = op->head; o != nullptr; o = all ? o->next : nullptr) {
        const KitMove* m = DecodeSan(o->text, false);
        if (m != nullptr) ReplaceOperandText(o, KitSan(*m).c_str());
      }
    } else if (std::strcmp(op->opcode, "pv") == 0 || std::strcmp(op->opcode, "sv") == 0) {
      RepairVariation(op);
      GenerateKitMoves();
    }
  }
  return true;
}

long NowSeconds() { return static_cast<long>(std::time(nullptr)); }

const char* FirstOperand(const EpdRecord* record, const char* mnemonic) {
  const EpdOperation* op = EPDFindOperation(record, mnemonic);
  return op != nullptr && op->head != nullptr ? op->head->text : nullptr;
}

bool HasOperand(const EpdOperation* op, const char* text) {
  for (const EpdOperand* o = op->head; o != nullptr; o = o->next)
    if (std::strcmp(o->text, text) == 0) return true;
  return false;
}

void RemoveEvery(EpdRecord* record, int op_index) {
  while (EPDFindOperation(record, kEpdOpMnemonics[op_index]) != nullptr) EPDRemoveOperation(record, op_index);
}

// The analysis of one record by the program; the record gets acd, acn, acs, ce, pv.
bool AnalyseRecord(EpdRecord* record, long n) {
  if (!LoadLegalPosition(record, n)) return false;
  const char* id = FirstOperand(record, "id");
  GluePrintf("PFGA: EPD record: %ld", n);
  if (id != nullptr) GluePrintf("   ID: %s", id);
  GluePrint("\n");
  FILE* log = glue_host.log_file ? *glue_host.log_file : nullptr;
  if (log != nullptr) {
    std::fprintf(log, "PFGA: EPD record: %ld", n);
    if (id != nullptr) std::fprintf(log, "   ID: %s", id);
    std::fprintf(log, "\n");
    std::fflush(log);
  }
  glue_host.program_from_kit();
  const long start = NowSeconds();
  GenerateKitMoves();
  EpdSearchOutcome result{};
  const bool single = kit.list_count == 1;
  if (single) {
    result.score = (KitCurrentList()[0].flags & kMoveMate) ? 32766 : 0;
  } else if (kit.list_count == 0) {
    // Mate or stalemate is known without a search (whose draw score may hold contempt).
    result.score = KitInCheck() ? -32767 : 0;
  } else {
    glue_host.think(&result);
  }
  const long seconds = NowSeconds() - start;
  // The search's probes used the kit's position; the program's is still the record's.
  glue_host.kit_from_program();
  EPDSetOperationInt(record, kOpAcd, result.depth > 0 ? result.depth : 1);
  EPDSetOperationInt(record, kOpAcn, result.nodes > 0 ? static_cast<long>(result.nodes) : 1);
  EPDSetOperationInt(record, kOpAcs, seconds > 0 ? seconds : 1);
  EPDSetOperationInt(record, kOpCe, EpdCentipawns(result.score));
  RemoveEvery(record, kOpPm);
  RemoveEvery(record, kOpPv);
  EpdOperation* pv = EPDNewOperation("pv");
  GenerateKitMoves();
  if (single) {
    EPDAppendOperand(pv, 1, KitSan(KitCurrentList()[0]).c_str());
  } else {
    for (int i = 0; i < result.pv_length && RoomForAnotherPly(); ++i) {
      KitMove* m = KitMoveForEngineMove(result.pv[i]);
      if (m == nullptr) break;
      EPDAppendOperand(pv, 1, KitSan(*m).c_str());
      EPDExecute(m);
      GenerateKitMoves();
    }
    UndoAllKitMoves();
  }
  EPDAppendOperation(record, pv);
  return true;
}

struct ScoreFigure {
  const char* name;
  bool regarded = true;
  long total = 0, solved = 0, unsolved = 0;
};

}  // namespace

int EpdCentipawns(int s) {
  int ce = s;
  if (s > 32702) ce = 32768 - 2 * ((32768 - s) / 2);
  if (s < -32702) ce = 2 * ((s + 32768) / 2) - 32767;
  return static_cast<short>(ce);
}

bool GluePfdn(int, const char* const* w) {
  return Transform(w[1], w[2], false, [](EpdRecord*, long) { return true; });
}

bool GluePfop(int, const char* const* w) {
  const char* mnemonic = w[1];
  return Transform(w[2], w[3], false, [mnemonic](EpdRecord* record, long) {
    for (EpdOperation* op = record->head; op != nullptr; op = op->next) {
      if (std::strcmp(op->opcode, mnemonic) != 0) continue;
      if (op->prev) op->prev->next = op->next; else record->head = op->next;
      if (op->next) op->next->prev = op->prev; else record->tail = op->prev;
      EPDFreeOperation(op);
      break;
    }
    return true;
  });
}

bool GluePfdr(int, const char* const* w) { return Transform(w[1], w[2], false, RepairRecord); }

bool GlueBfix(int, const char* const* w) {
  return Transform(w[1], w[2], true, [](EpdRecord* record, long) {
    EpdOperation* kept[2] = {nullptr, nullptr};
    const char* names[2] = {"ce", "pv"};
    for (int i = 0; i < 2; ++i) {
      const EpdOperation* op = EPDFindOperation(record, names[i]);
      if (op != nullptr) kept[i] = EPDCopyOperation(op);
    }
    for (EpdOperation* op = record->head; op != nullptr;) {
      EpdOperation* next = op->next;
      EPDFreeOperation(op);
      op = next;
    }
    record->head = record->tail = nullptr;
    for (EpdOperation* op : kept)
      if (op != nullptr) EPDAppendOperation(record, op);
    return true;
  });
}

bool GlueEnum(int, const char* const* w) {
  char* end = nullptr;
  const long depth = std::strtol(w[1], &end, 10);
  // Beyond this the kit's move tree could not hold the lines, and no count would end.
  constexpr long kMaxDepth = 50;
  if (end == w[1] || *end != '\0' || depth < 0 || depth > kMaxDepth) {
    GluePrintf("The depth must be a number from 0 to %ld, not %s\n", kMaxDepth, w[1]);
    return false;
  }
  unsigned long long total = 0;
  const bool ok = Transform(w[2], w[3], false, [&](EpdRecord* record, long n) {
    if (!LoadLegalPosition(record, n)) return false;
    const long start = NowSeconds();
    const uint64_t count = CountKitPositions(static_cast<int>(depth));
    const long seconds = NowSeconds() - start;
    total += count;
    EPDSetOperationInt(record, kOpAcd, depth);
    EPDSetOperationInt(record, kOpAcn, static_cast<long>(count));
    EPDSetOperationInt(record, kOpAcs, seconds);
    NormaliseEpdRecord(record);
    return true;
  });
  if (ok) GluePrintf("Enumeration to depth %ld totals %lld\n", depth, static_cast<long long>(total));
  return ok;
}

bool GluePfga(int, const char* const* w) { return Transform(w[1], w[2], true, AnalyseRecord); }

bool GluePflc(int, const char* const* w) {
  FILE* in = OpenInput(w[1], true);
  if (in == nullptr) return false;
  const bool ok = ForEachRecord(in, w[1], [](EpdRecord* record, long n) {
    const char* ce = FirstOperand(record, "ce");
    const char* pv = FirstOperand(record, "pv");
    const EpdOperation* bm = EPDFindOperation(record, "bm");
    if (ce != nullptr && std::atol(ce) > 30719 && pv != nullptr && bm != nullptr && !HasOperand(bm, pv)) {
      GluePrintf("PFLC: record %ld:   cook: %s", n, pv);
      const char* id = FirstOperand(record, "id");
      if (id != nullptr) GluePrintf("   ID: %s", id);
      GluePrint("\n");
    }
    return true;
  });
  std::fclose(in);
  return ok;
}

bool GlueScor(int, const char* const* w) {
  FILE* in = OpenInput(w[1], false);
  if (in == nullptr) return false;
  ScoreFigure figures[3] = {{"acd"}, {"acn"}, {"acs"}};
  long total = 0, solved = 0;
  const bool ok = ForEachRecord(in, w[1], [&](EpdRecord* record, long) {
    const EpdOperation* am = EPDFindOperation(record, "am");
    const EpdOperation* bm = EPDFindOperation(record, "bm");
    if (am == nullptr && bm == nullptr) return true;
    const char* result = nullptr;
    for (const char* source : {"pv", "pm", "sv", "sm"})
      if (result == nullptr) result = FirstOperand(record, source);
    if (result == nullptr) return true;
    const bool solve = (am == nullptr || !HasOperand(am, result)) && (bm == nullptr || HasOperand(bm, result));
    ++total;
    if (solve) ++solved;
    for (ScoreFigure& f : figures) {
      const char* value = FirstOperand(record, f.name);
      if (value == nullptr) {
        f.regarded = false;
        continue;
      }
      const long v = std::atol(value);
      f.total += v;
      (solve ? f.solved : f.unsolved) += v;
    }
    return true;
  });
  std::fclose(in);
  if (!ok) return false;
  GluePrintf("total: %ld\n", total);
  if (total == 0) return true;
  // Mean values and the node frequency over one group of records (count > 0).
  auto report = [&](const char* prefix, long count, long ScoreFigure::*sum) {
    for (const ScoreFigure& f : figures)
      if (f.regarded)
        GluePrintf("%s %s: %ld   mean %s %s: %.2f\n", prefix, f.name, f.*sum, prefix, f.name,
                   static_cast<double>(f.*sum) / static_cast<double>(count));
    if (figures[1].regarded && figures[2].regarded && figures[2].*sum != 0)
      GluePrintf("%s mean node frequency: %.2f Hz\n", prefix,
                 static_cast<double>(figures[1].*sum) / static_cast<double>(figures[2].*sum));
  };
  report("total", total, &ScoreFigure::total);
  const long unsolved = total - solved;
  GluePrintf("solve: %ld   solve percent: %.2f\n", solved, solved * 100.0 / static_cast<double>(total));
  if (solved > 0) report("solve", solved, &ScoreFigure::solved);
  GluePrintf("unsol: %ld   unsol percent: %.2f\n", unsolved, unsolved * 100.0 / static_cast<double>(total));
  if (unsolved > 0) report("unsol", unsolved, &ScoreFigure::unsolved);
  return true;
}

}  // namespace tolvak
