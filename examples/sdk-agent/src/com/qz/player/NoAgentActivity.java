package com.qz.player;

import com.Tarvima.Ostrel.IVelmoCallBask;

/** An activity whose SDK gives no agent (as an SDK that failed to start): the bridge has none. */
public final class NoAgentActivity {
  private NoAgentActivity() {}

  public static SdkAgent CreateSdkAgent(IVelmoCallBask callback) {
    return null;
  }
}
