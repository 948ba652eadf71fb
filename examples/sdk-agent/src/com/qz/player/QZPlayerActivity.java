package com.qz.player;

import com.Tarvima.Ostrel.IVelmoCallBask;

/** The player activity of the desktop build: the class the game's bridge asks for its agent. */
public final class QZPlayerActivity {
  private QZPlayerActivity() {}

  public static SdkAgent CreateSdkAgent(IVelmoCallBask callback) {
    return new SdkAgent(callback);
  }
}
