package com.qz.player;

import com.Tarvima.Ostrel.IVelmoCallBask;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * The desktop SDK agent. The bridge asks it for GetSdkType and GetSubChannelId, turns JSON text
 * into a JsonObject with CreateJSONObject, and calls the named methods below with that object (or
 * null when the game gave no JSON text). Callbacks go out through the IVelmoCallBask the activity
 * was given, from the agent's own thread.
 */
public final class SdkAgent {
  /** The desktop build's SDK type. */
  public static final int SDK_TYPE = 7;

  private final IVelmoCallBask callback;
  // Counted down once the callbacks of the last CallBack or Login have been made.
  private volatile CountDownLatch sent = new CountDownLatch(0);

  SdkAgent(IVelmoCallBask callback) {
    this.callback = callback;
  }

  public int GetSdkType() {
    return SDK_TYPE;
  }

  public String GetSubChannelId() {
    return "desktop";
  }

  public JsonObject CreateJSONObject(String text) {
    return JsonObject.parse(text);
  }

  /** The argument as JSON text, or "null" without one. */
  public String Echo(JsonObject json) {
    return json == null ? "null" : json.toString();
  }

  /** Logs in at once: calls back "OnLogin" with the user and a token, from the agent's thread. */
  public String Login(JsonObject json) {
    String user = json == null ? "guest" : json.getString("user", "guest");
    JsonObject answer = new JsonObject().put("user", user).put("token", "token-" + user);
    send("OnLogin", answer.toString(), 1);
    return "pending";
  }

  /**
   * Calls back {"function": name, "json": text (or none: null), "times": n (1)} from the agent's
   * thread, n times.
   */
  public String CallBack(JsonObject json) {
    if (json == null) throw new IllegalArgumentException("CallBack needs {\"function\": name}");
    send(json.getString("function", ""), json.getString("json", null), json.getInt("times", 1));
    return "pending";
  }

  /**
   * Waits up to {"timeoutMs": n} (1000) of real time for the last callbacks to have been made:
   * "done" or "timeout".
   */
  public String Await(JsonObject json) throws InterruptedException {
    long timeout = json == null ? 1000 : json.getInt("timeoutMs", 1000);
    return sent.await(timeout, TimeUnit.MILLISECONDS) ? "done" : "timeout";
  }

  /** Answers nothing (a null string). */
  public String Quiet(JsonObject json) {
    return null;
  }

  /** Always fails, as an SDK call that the SDK refuses. */
  public String Fail(JsonObject json) {
    throw new IllegalStateException("the SDK refused the call");
  }

  private void send(String function, String text, int times) {
    CountDownLatch done = new CountDownLatch(1);
    sent = done;
    Thread thread =
        new Thread(
            () -> {
              try {
                for (int i = 0; i < times; ++i) callback.OnSdkCallLua(function, text);
              } finally {
                done.countDown();
              }
            },
            "sdk-agent-callback");
    thread.setDaemon(true);
    thread.start();
  }
}
