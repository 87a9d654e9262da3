#pragma once
// The twelve Edit-menu commands that act on all rows of a connection page.
// The sender parameters page and the receiver page implement them; the main
// dialog forwards each Edit command to one of the two (and each page also
// takes them from its own header context menu).
class ConnectionEditCommands {
public:
    virtual ~ConnectionEditCommands() = default;
    virtual void OnCopyIPAddressToAll() = 0;
    virtual void OnIncreaseAllPorts() = 0;
    virtual void OnDecreaseAllPorts() = 0;
    virtual void OnIncreaseUDPPorts() = 0;
    virtual void OnDecreaseUDPPorts() = 0;
    virtual void OnIncreaseTCPPorts() = 0;
    virtual void OnDecreaseTCPPorts() = 0;
    virtual void OnIncreaseSCTPPorts() = 0;
    virtual void OnDecreaseSCTPPorts() = 0;
    virtual void OnSelectSCTPForAll() = 0;
    virtual void OnSelectUDPForAll() = 0;
    virtual void OnSelectTCPForAll() = 0;
};
