// Placeholder for a layer that has no module yet.
namespace qv_empty_layer {}
