package com.Tarvima.Ostrel;

/** The SDK's way back to the game: the native side implements it (the bridge's callback proxy). */
public interface IVelmoCallBask {
  /** Asks the game's Lua to run its OnNativeCall(self, luaFunctionName, jsonText). Any thread. */
  void OnSdkCallLua(String luaFunctionName, String jsonText);
}
