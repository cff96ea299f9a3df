// Runs inside the module, before it starts. SDL's audio callback calls the module through
// `dynCall`, which this runtime no longer provides on its own: a table call does the same.
function dynCall(sig, ptr, args) {
  return getWasmTableEntry(ptr).apply(null, args || []);
}
