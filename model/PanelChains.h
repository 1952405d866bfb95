// The built-in panel chains a module can carry besides the panels in its contents. The front-panel
// chain is a front panel between a static View wireless input (fed by the front-panel chain of the
// module above, by the same empty name) and a static Int View wireless output (feeding the chains
// of the sub-modules), so that nested modules' built-in panels join one tree of views without drawn
// links. The property-panel chain is a property panel feeding a static Int View wireless output
// labelled "Properties" (the property editors inside the sub-modules listen to it). The chain's
// components have the module as parent but are neither in its contents nor are its links in the
// module's link list; the module stores each chain after a flag in its body record.
//
// A chain is enabled (live), disabled, or suspended (disabled because the module got a panel of
// that kind of its own; the module enables it again when that panel goes).
#pragma once

class CArchive;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessInStatic;
class CInstWirelessOutStaticInt;
class CLink;

// What the two chains share: the flags, the panel and the output it feeds.
class CPanelChain {
 public:
  CPanelChain(const CPanelChain&) = delete;
  CPanelChain& operator=(const CPanelChain&) = delete;
  virtual ~CPanelChain();

  // A call that keeps the state only clears the suspended flag.
  void SetEnabled(bool on);
  // When enabled: disabled, and marked suspended.
  void Suspend();
  bool IsEnabled() const { return m_enabled; }
  bool IsSuspended() const { return m_suspended; }

  CInstModuleGui* GetPanel() const { return m_panel; }
  CInstWirelessOutStaticInt* GetOutput() const { return m_output; }

  // The chain's record part, read by file version; written in the current form.
  virtual void Load(CArchive& ar, int fileVersion) = 0;
  virtual void Save(CArchive& ar) = 0;

 protected:
  // The panel (registering with the module), the output (View input 0, the label given) and the
  // link from the panel's view to the output; a chain starts enabled.
  CPanelChain(CInstCustom* module, int panelTypeId, const char* outputLabel);
  virtual void Enable();
  virtual void Disable();
  void ReadOutput(CArchive& ar, int fileVersion);

  CInstCustom* m_module;
  bool m_enabled = true;
  bool m_suspended = false;
  CInstModuleGui* m_panel = nullptr;
  CInstWirelessOutStaticInt* m_output = nullptr;
  CLink* m_outputLink = nullptr;  // the panel's output 0 to the wireless output's input 0
};

class CFrontPanelChain : public CPanelChain {
 public:
  explicit CFrontPanelChain(CInstCustom* module);
  ~CFrontPanelChain() override;

  CInstWirelessInStatic* GetInput() const { return m_input; }

  // The panel's record; the input's order value (i16, from version 61); the output's record with
  // its partner paths (from version 101).
  void Load(CArchive& ar, int fileVersion) override;
  void Save(CArchive& ar) override;

 private:
  void Enable() override;
  void Disable() override;

  CInstWirelessInStatic* m_input = nullptr;
  CLink* m_inputLink = nullptr;  // the wireless input's output 0 to the panel's input 0
};

class CPropertyPanelChain : public CPanelChain {
 public:
  explicit CPropertyPanelChain(CInstCustom* module);

  // The panel's record; the output's record with its partner paths (from version 101).
  void Load(CArchive& ar, int fileVersion) override;
  void Save(CArchive& ar) override;
};
