#pragma once
// A run host without a window: it records what the loop asks of it, keeps a
// fake clock for the pacing timer, and lets a test act at chosen moments.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/program_table.h"
#include "engine/run_controller.h"

class FakeRunHost : public divere::RunHost {
 public:
  explicit FakeRunHost(divere::TableRows rows, std::string work = "")
      : table(std::move(rows)), work(std::move(work)) {}

  const divere::RuleSource& Rules() override { return table; }
  std::string& WorkString() override { return work; }
  void WorkStringChanged() override { ++workWrites; }
  std::uint64_t WorkStringRevision() const override { return workRevision; }
  void RepaintRow(int row) override { repaints.push_back(row); }
  void MakeCurrentRow(int row) override {
    currentRow = row;
    currentRows.push_back(row);
  }
  void ClearProtocol() override {
    ++clears;
    steps.clear();
    positions.clear();
  }
  void AddStep(int row, const divere::Substitution& s, std::string_view before, std::size_t position) override {
    positions.push_back(position);
    steps.push_back(std::to_string(row) + ":" + s.Pattern + ">" + s.Replacement + "@" + std::string(before));
  }
  void RemoveLastStep() override {
    ++removals;
    if (!steps.empty()) steps.pop_back();
    if (!positions.empty()) positions.pop_back();
  }
  void StartTimer(int intervalMs) override {
    timerIntervals.push_back(intervalMs);
    timerDue = clock + intervalMs;
    timerOn = true;
  }
  void Sleep(int ms) override {
    clock += ms;
    if (timerOn && clock >= timerDue) {
      timerOn = false;
      controller->RunTimerTimer();
    }
  }
  void ProcessMessages(bool mayDefer) override {
    ++passes;
    if (mayDefer) ++deferrablePasses;
    if (onMessages) onMessages();
  }
  std::uint64_t QuietSteps() override { return quietSteps; }
  void ShowInfo(const std::string& text) override { boxes.push_back("info: " + text); }
  void ShowError(const std::string& text) override { boxes.push_back("error: " + text); }
  void ControlsChanged(const divere::RunControls& c) override { controls = c; }

  // What the main window does for an edit of the work string or the condition.
  void SetTaskModified() {
    if (controller->State().HighlightedRow >= 1) return;
    controller->StopRun();
    ++modifiedMarks;
  }
  // What the main window does for a typed work string (or Restore, or a load).
  void EditWork(std::string text) {
    work = std::move(text);
    ++workRevision;
    SetTaskModified();
  }
  // What the main window does for a typed table cell.
  void EditCell(int row, std::string pattern) {
    table.Edit()[static_cast<std::size_t>(row - 1)].PatternCell = std::move(pattern);
    controller->UnhighlightRow();
    SetTaskModified();
  }

  divere::ProgramTable table;
  std::string work;
  std::uint64_t workRevision = 0;
  divere::RunController* controller = nullptr;
  std::function<void()> onMessages;
  std::uint64_t quietSteps = 0;  // steps a run at full speed takes between passes

  int workWrites = 0, clears = 0, removals = 0, passes = 0, deferrablePasses = 0, modifiedMarks = 0;
  int currentRow = 0;
  std::vector<int> currentRows, repaints, timerIntervals;
  std::vector<std::string> steps, boxes;
  std::vector<std::size_t> positions;  // where each recorded step rewrote its word
  divere::RunControls controls;
  int clock = 0, timerDue = 0;
  bool timerOn = false;
};

// A run controller wired to a fake host, pacing without waiting by default.
struct RunRig {
  explicit RunRig(divere::TableRows rows, std::string work = "", int interval = 0)
      : host(std::move(rows), std::move(work)), ctl(host) {
    host.controller = &ctl;
    ctl.SetRunInterval(interval);
  }
  FakeRunHost host;
  divere::RunController ctl;
};
