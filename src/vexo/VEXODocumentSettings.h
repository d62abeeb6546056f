/*
 * Holds four feature flags that a document screen reads: track changes available, track changes
 * enabled, printing and editing. Each has a getter and a setter, and the virtual enableAll sets
 * them all at once. By default every flag is on except track changes enabled.
 */
#pragma once

namespace vexo {

// Which features a document screen offers. The application subclasses it with
// flags of its own.
class VEXODocumentSettings {
public:
    virtual ~VEXODocumentSettings() = default;

    virtual void enableAll(bool enabled);

    bool trackChangesFeatureAvailable() const { return trackChangesFeatureAvailable_; }
    void setTrackChangesFeatureAvailable(bool available) { trackChangesFeatureAvailable_ = available; }
    bool trackChangesFeatureEnabled() const { return trackChangesFeatureEnabled_; }
    void setTrackChangesFeatureEnabled(bool enabled) { trackChangesFeatureEnabled_ = enabled; }
    bool printingEnabled() const { return printingEnabled_; }
    void setPrintingEnabled(bool enabled) { printingEnabled_ = enabled; }
    bool editingEnabled() const { return editingEnabled_; }
    void setEditingEnabled(bool enabled) { editingEnabled_ = enabled; }

private:
    bool trackChangesFeatureAvailable_ = true;
    bool trackChangesFeatureEnabled_ = false;
    bool printingEnabled_ = true;
    bool editingEnabled_ = true;
};

}  // namespace vexo
