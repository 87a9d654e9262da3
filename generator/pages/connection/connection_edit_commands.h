#pragma once
// The twelve Edit-menu commands that act on all rows of a connection page.
// The sender parameters page and the receiver page implement them; the main
// dialog forwards each Edit command to one of the two (and each page also
// takes them from its own header context menu).
#include "generator/resources/resource_ids.h"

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

// The commands' items, in the order the Edit menu and the pages' header menu
// show them (id 0: a separator).
struct ConnectionEditMenuItem {
    int id;
    const char* name;
    const char* text;
    void (ConnectionEditCommands::*op)();
};

inline constexpr ConnectionEditMenuItem kEditAddressItems[] = {
    {ID_COPY_IP_ADDRESS_TO_ALL, "ID_COPY_IP_ADDRESS_TO_ALL",
     "Copy the IP Address from Connection #01 to all Connections", &ConnectionEditCommands::OnCopyIPAddressToAll},
};
inline constexpr ConnectionEditMenuItem kEditPortItems[] = {
    {ID_INCREASE_SCTP_PORTS, "ID_INCREASE_SCTP_PORTS", "Increase SCTP Ports only (from first SCTP Connection)",
     &ConnectionEditCommands::OnIncreaseSCTPPorts},
    {ID_DECREASE_SCTP_PORTS, "ID_DECREASE_SCTP_PORTS", "Decrease SCTP Ports only (from first SCTP Connection)",
     &ConnectionEditCommands::OnDecreaseSCTPPorts},
    {0, nullptr, nullptr, nullptr},
    {ID_INCREASE_TCP_PORTS, "ID_INCREASE_TCP_PORTS", "Increase TCP Ports only (from first TCP Connection)",
     &ConnectionEditCommands::OnIncreaseTCPPorts},
    {ID_DECREASE_TCP_PORTS, "ID_DECREASE_TCP_PORTS", "Decrease TCP Ports only (from first TCP Connection)",
     &ConnectionEditCommands::OnDecreaseTCPPorts},
    {0, nullptr, nullptr, nullptr},
    {ID_INCREASE_UDP_PORTS, "ID_INCREASE_UDP_PORTS", "Increase UDP Ports only (from first UDP Connection)",
     &ConnectionEditCommands::OnIncreaseUDPPorts},
    {ID_DECREASE_UDP_PORTS, "ID_DECREASE_UDP_PORTS", "Decrease UDP Ports only (from first UDP Connection)",
     &ConnectionEditCommands::OnDecreaseUDPPorts},
    {0, nullptr, nullptr, nullptr},
    {ID_INCREASE_ALL_PORTS, "ID_INCREASE_ALL_PORTS", "Increase all Ports (from Connection #01)",
     &ConnectionEditCommands::OnIncreaseAllPorts},
    {ID_DECREASE_ALL_PORTS, "ID_DECREASE_ALL_PORTS", "Decrease all Ports (from Connection #01)",
     &ConnectionEditCommands::OnDecreaseAllPorts},
};
inline constexpr ConnectionEditMenuItem kEditProtocolItems[] = {
    {ID_SELECT_TCP_FOR_ALL, "ID_SELECT_TCP_FOR_ALL", "Select TCP for all Connections",
     &ConnectionEditCommands::OnSelectTCPForAll},
    {ID_SELECT_UDP_FOR_ALL, "ID_SELECT_UDP_FOR_ALL", "Select UDP for all Connections",
     &ConnectionEditCommands::OnSelectUDPForAll},
    {ID_SELECT_SCTP_FOR_ALL, "ID_SELECT_SCTP_FOR_ALL", "Select SCTP for all Connections",
     &ConnectionEditCommands::OnSelectSCTPForAll},
};
