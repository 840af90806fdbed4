/*
 * Answers no command, so a target without handlers lets routing continue.
 */
#include "platform/CmdTarget.h"

bool CCmdTarget::OnCmdMsg(UINT, CCmdUI*)
{
    return false;
}
