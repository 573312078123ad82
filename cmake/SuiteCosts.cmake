# The suites that take longest, as "<suite> <seconds>": the seconds each took under the
# sanitizers on a two-core machine. CTest starts the dearest tests first when it has no
# times of its own yet (a fresh build folder); a long suite left to the end of the run
# would hold it alone on one core. The virtual-display tests (cost 1000) still go before.
set(ZORVIK_SUITE_COSTS
  "PaintingSequences 352"
  "Languages/EveryPaneTest 228"
  "FailedCommand 106"
  "Languages/EveryStencilPaneTest 89"
  "Languages/EveryUpdatePaneTest 75"
  "LayerPanesFixture 68"
  "PaintingFileReader 66"
  "Shards/DebugPanelWithoutMemory 64"
)
